/*
 * Carries the managed event, content, style and skin classes of the immediate-mode GUI across to
 * the engine, and describes them to the managed runtime at the end. Most methods are thin wrappers
 * over an internal call bound by its managed signature, and the native records behind events and
 * styles are reached through a handle that the finalizer releases. Drawing flows from a style and
 * a content into a native draw call, with the cursor and selection colours taken from the current
 * skin's settings. A skin keeps twenty built-in style slots beside its custom styles, and its
 * setters rebuild the name lookup made from both. The current event, the current skin and the
 * reused temporary contents are static, so a later call can change what an earlier one handed out.
 */
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include <cmath>
#include <cstring>
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/HandleOwningClass.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

// The assembly name under which this module's own types are registered below. The two dictionary
// types are the exception: they are registered under mscorlib.dll, as instances of the generic
// Dictionary.
#define IMGUI_MODULE "ZelkoEngine.IMGUIModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // Managed references cross the call boundary under this one type, so results such as
        // strings are cast back by the wrapper. Parameters and results typed void* are native
        // record pointers instead, and the two must not be mixed up.
        typedef ManagedObject* Ptr;

        // ---- Event ----
        ManagedInternalCall<int32_t(Ptr)> s_GetRawType("ZelkoEngine.Event::get_rawType()");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetType("ZelkoEngine.Event::set_type(ZelkoEngine.EventType)");
        // In the calls whose name ends in _Injected, structures travel by address. A structure
        // result is written through the last pointer, which is why the wrappers below pass a
        // zeroed local and then return it.
        ManagedInternalCall<void(Ptr, Vector2*)> s_GetMousePosition("ZelkoEngine.Event::get_mousePosition_Injected(ZelkoEngine.Vector2&)");
        ManagedInternalCall<void(Ptr, Vector2*)> s_GetDelta("ZelkoEngine.Event::get_delta_Injected(ZelkoEngine.Vector2&)");
        ManagedInternalCall<int32_t(Ptr)> s_GetModifiers("ZelkoEngine.Event::get_modifiers()");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetModifiers("ZelkoEngine.Event::set_modifiers(ZelkoEngine.EventModifiers)");
        ManagedInternalCall<int32_t(Ptr)> s_GetClickCount("ZelkoEngine.Event::get_clickCount()");
        ManagedInternalCall<char16_t(Ptr)> s_GetCharacter("ZelkoEngine.Event::get_character()");
        ManagedInternalCall<void(Ptr, char16_t)> s_SetCharacter("ZelkoEngine.Event::set_character(System.Char)");
        ManagedInternalCall<int32_t(Ptr)> s_GetKeyCode("ZelkoEngine.Event::get_keyCode()");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetKeyCode("ZelkoEngine.Event::set_keyCode(ZelkoEngine.KeyCode)");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetDisplayIndex("ZelkoEngine.Event::set_displayIndex(System.Int32)");
        ManagedInternalCall<Ptr(Ptr)> s_GetCommandName("ZelkoEngine.Event::get_commandName()");
        ManagedInternalCall<void(Ptr)> s_Use("ZelkoEngine.Event::Internal_Use()");
        ManagedInternalCall<int32_t(Ptr, int32_t)> s_GetTypeForControl("ZelkoEngine.Event::GetTypeForControl(System.Int32)");
        // Returns the native event record that the managed object keeps as its handle. The record
        // must go back through s_EventDestroy, which Event::Finalize arranges.
        ManagedInternalCall<void*(int32_t)> s_EventCreate("ZelkoEngine.Event::Internal_Create(System.Int32)");
        ManagedInternalCall<void(void*)> s_EventDestroy("ZelkoEngine.Event::Internal_Destroy(System.IntPtr)");
        ManagedInternalCall<void(void*)> s_SetNativeEvent("ZelkoEngine.Event::Internal_SetNativeEvent(System.IntPtr)");

        // ---- GUIStyle and GUIStyleState ----
        ManagedInternalCall<void*(Ptr)> s_StyleCreate("ZelkoEngine.GUIStyle::Internal_Create(ZelkoEngine.GUIStyle)");
        ManagedInternalCall<void(void*)> s_StyleDestroy("ZelkoEngine.GUIStyle::Internal_Destroy(System.IntPtr)");
        ManagedInternalCall<Ptr(Ptr)> s_GetName("ZelkoEngine.GUIStyle::get_name()");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetName("ZelkoEngine.GUIStyle::set_name(System.String)");
        ManagedInternalCall<Ptr(Ptr)> s_GetFont("ZelkoEngine.GUIStyle::get_font()");
        ManagedInternalCall<int32_t(Ptr)> s_GetImagePosition("ZelkoEngine.GUIStyle::get_imagePosition()");
        ManagedInternalCall<bool(Ptr)> s_GetWordWrap("ZelkoEngine.GUIStyle::get_wordWrap()");
        ManagedInternalCall<float(Ptr)> s_GetFixedWidth("ZelkoEngine.GUIStyle::get_fixedWidth()");
        ManagedInternalCall<float(Ptr)> s_GetFixedHeight("ZelkoEngine.GUIStyle::get_fixedHeight()");
        ManagedInternalCall<bool(Ptr)> s_GetStretchWidth("ZelkoEngine.GUIStyle::get_stretchWidth()");
        ManagedInternalCall<void(Ptr, bool)> s_SetStretchWidth("ZelkoEngine.GUIStyle::set_stretchWidth(System.Boolean)");
        ManagedInternalCall<bool(Ptr)> s_GetStretchHeight("ZelkoEngine.GUIStyle::get_stretchHeight()");
        ManagedInternalCall<void(Ptr, bool)> s_SetStretchHeight("ZelkoEngine.GUIStyle::set_stretchHeight(System.Boolean)");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetFontSize("ZelkoEngine.GUIStyle::set_fontSize(System.Int32)");
        ManagedInternalCall<void(Ptr, Vector2*)> s_GetContentOffset("ZelkoEngine.GUIStyle::get_contentOffset_Injected(ZelkoEngine.Vector2&)");
        ManagedInternalCall<void(Ptr, Vector2*)> s_SetContentOffset("ZelkoEngine.GUIStyle::set_contentOffset_Injected(ZelkoEngine.Vector2&)");
        ManagedInternalCall<void(Ptr, Vector2*)> s_SetClipOffset("ZelkoEngine.GUIStyle::set_Internal_clipOffset_Injected(ZelkoEngine.Vector2&)");
        // The index picks a state record inside the style: get_normal asks for 0. The pointer
        // belongs to the style, so it is wrapped as a view and not cleaned up by the wrapper.
        ManagedInternalCall<void*(Ptr, int32_t)> s_GetStyleStatePtr("ZelkoEngine.GUIStyle::GetStyleStatePtr(System.Int32)");
        // The index picks a rectangle offset inside the style: 1 for the margin and 2 for the
        // padding, as get_margin and get_padding pass them.
        ManagedInternalCall<void*(Ptr, int32_t)> s_GetRectOffsetPtr("ZelkoEngine.GUIStyle::GetRectOffsetPtr(System.Int32)");
        // Takes the native style pointer, not the managed style as most of the neighbouring calls
        // do, so the caller passes m_NativeStyle.
        ManagedInternalCall<float(void*)> s_GetLineHeight("ZelkoEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)");
        // The four flags are, in order, hover, active, on and keyboard focus. They share one type,
        // so swapping two of them compiles without complaint and draws the wrong state.
        ManagedInternalCall<void(Ptr, Rect*, Ptr, bool, bool, bool, bool)> s_Draw(
            "ZelkoEngine.GUIStyle::Internal_Draw_Injected(ZelkoEngine.Rect&,ZelkoEngine.GUIContent,System.Boolean,"
            "System.Boolean,System.Boolean,System.Boolean)");
        // Takes a control id where s_Draw takes the hover, active and focus flags. The on flag is
        // the one state the caller still supplies.
        ManagedInternalCall<void(Ptr, Rect*, Ptr, int32_t, bool)> s_Draw2(
            "ZelkoEngine.GUIStyle::Internal_Draw2_Injected(ZelkoEngine.Rect&,ZelkoEngine.GUIContent,System.Int32,System.Boolean)");
        ManagedInternalCall<void(Ptr, Rect*, Ptr, int32_t, Color*)> s_DrawCursor(
            "ZelkoEngine.GUIStyle::Internal_DrawCursor_Injected(ZelkoEngine.Rect&,ZelkoEngine.GUIContent,System.Int32,ZelkoEngine.Color&)");
        ManagedInternalCall<void(Ptr, Rect*, Ptr, bool, bool, bool, bool, bool, int32_t, int32_t, Color*, Color*)> s_DrawWithTextSelection(
            "ZelkoEngine.GUIStyle::Internal_DrawWithTextSelection_Injected(ZelkoEngine.Rect&,ZelkoEngine.GUIContent,System.Boolean,"
            "System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Int32,System.Int32,ZelkoEngine.Color&,ZelkoEngine.Color&)");
        ManagedInternalCall<void(Ptr, Rect*, Ptr, int32_t, Vector2*)> s_GetCursorPixelPosition(
            "ZelkoEngine.GUIStyle::Internal_GetCursorPixelPosition_Injected(ZelkoEngine.Rect&,ZelkoEngine.GUIContent,System.Int32,"
            "ZelkoEngine.Vector2&)");
        ManagedInternalCall<int32_t(Ptr, Rect*, Ptr, Vector2*)> s_GetCursorStringIndex(
            "ZelkoEngine.GUIStyle::Internal_GetCursorStringIndex_Injected(ZelkoEngine.Rect&,ZelkoEngine.GUIContent,ZelkoEngine.Vector2&)");
        ManagedInternalCall<void(Ptr, Ptr, Vector2*)> s_CalcSize(
            "ZelkoEngine.GUIStyle::Internal_CalcSize_Injected(ZelkoEngine.GUIContent,ZelkoEngine.Vector2&)");
        ManagedInternalCall<void(Ptr, Ptr, Vector2*, Vector2*)> s_CalcSizeWithConstraints(
            "ZelkoEngine.GUIStyle::Internal_CalcSizeWithConstraints_Injected(ZelkoEngine.GUIContent,ZelkoEngine.Vector2&,ZelkoEngine.Vector2&)");
        ManagedInternalCall<float(Ptr, Ptr, float)> s_CalcHeight("ZelkoEngine.GUIStyle::Internal_CalcHeight(ZelkoEngine.GUIContent,System.Single)");
        ManagedInternalCall<void(Ptr, Ptr, Vector2*)> s_CalcMinMaxWidth(
            "ZelkoEngine.GUIStyle::Internal_CalcMinMaxWidth_Injected(ZelkoEngine.GUIContent,ZelkoEngine.Vector2&)");
        // A static managed method: the first argument is the tooltip string and not a style,
        // although both go through as Ptr.
        ManagedInternalCall<void(Ptr, Rect*)> s_SetMouseTooltip("ZelkoEngine.GUIStyle::SetMouseTooltip_Injected(System.String,ZelkoEngine.Rect&)");
        ManagedInternalCall<float()> s_GetCursorFlashOffset("ZelkoEngine.GUIStyle::Internal_GetCursorFlashOffset()");
        ManagedInternalCall<void(Ptr)> s_SetDefaultFont("ZelkoEngine.GUIStyle::SetDefaultFont(ZelkoEngine.Font)");
        ManagedInternalCall<void*()> s_StateInit("ZelkoEngine.GUIStyleState::Init()");
        ManagedInternalCall<void(Ptr)> s_StateCleanup("ZelkoEngine.GUIStyleState::Cleanup()");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetBackground("ZelkoEngine.GUIStyleState::set_background(ZelkoEngine.Texture2D)");
        ManagedInternalCall<void(Ptr, Color*)> s_SetTextColor("ZelkoEngine.GUIStyleState::set_textColor_Injected(ZelkoEngine.Color&)");
        // The engine-wide flash speed, used when there are no settings or when the settings leave
        // theirs negative.
        ManagedInternalCall<float()> s_GetCursorFlashSpeed("ZelkoEngine.GUISettings::Internal_GetCursorFlashSpeed()");
        ManagedInternalCall<int32_t()> s_GetHotControl("ZelkoEngine.GUIUtility::Internal_GetHotControl()");
        ManagedInternalCall<int32_t()> s_GetKeyboardControl("ZelkoEngine.GUIUtility::Internal_GetKeyboardControl()");

        // Allocates a new managed string at each call and measures the input with strlen, so the
        // input must be non-null and zero-terminated.
        ManagedString* Text(const char* utf8) { return NewManagedString(utf8, std::strlen(utf8)); }
        ManagedString* Text(const std::u16string& text) { return NewManagedStringFromView(text); }
        // Null does not count as empty. EmptyTooltip relies on this: a null tooltip is replaced
        // with an empty string and not left as null.
        bool IsEmptyText(const ManagedString* text) { return text != nullptr && text->length == 0; }

        // Widens byte by byte, which is correct for ASCII alone; a multi-byte UTF-8 character
        // would come out as several wrong UTF-16 units. Managed text is appended through
        // ManagedStringView instead.
        void Append(std::u16string& out, const char* ascii)
        {
            for (; *ascii != 0; ++ascii)
                out.push_back(char16_t(*ascii));
        }
        // Writes the value in decimal. Callers cast to int64_t to choose this overload, so a
        // character passed this way appears as its code: the letter a is written as 97.
        void Append(std::u16string& out, int64_t value) { Append(out, std::to_string(value).c_str()); }

        // The member name of an event type, or its number.
        void AppendEventType(std::u16string& out, int32_t type)
        {
            // Walks the values registered for EventType near the end of the file, so the printed
            // names are the registered ones. A number without a member falls through to the
            // decimal form below.
            for (const ManagedEnumValue& named : ManagedEnumClassStorage<EventType>::s_Class.enumValues)
                if (named.value == type)
                    return Append(out, named.name);
            Append(out, int64_t(type));
        }

        // Key events are compared, hashed and printed by their key code. The mouse test below
        // selects the position for the same three uses.
        bool IsKeyType(int32_t type) { return type == int32_t(EventType::KeyDown) || type == int32_t(EventType::KeyUp); }
        // The lower bound matters, because without it a negative type would pass the test for less
        // than 4. Types that match neither this test nor IsKeyType get no payload comparison in
        // Event::Equals.
        bool IsMouseType(int32_t type) { return (type >= 0 && type < 4) || type == 16 || type == 20 || type == 21; }

        // ---- the key-name table ----

        constexpr int32_t kFunctionKey = int32_t(EventModifiers::FunctionKey);
        // What a named key does to the FunctionKey modifier: leave it as it is, add it, or remove
        // it. KeyboardEvent applies the change after the prefix modifiers, and the other modifier
        // bits are untouched.
        enum KeyModifierChange { kKeep, kSetFunctionKey, kClearFunctionKey };
        // One key name accepted by Event::KeyboardEvent and what it puts into the event. Several
        // names may share a key code: pgup and page up both give 280.
        struct KeyNameRow
        {
            // Must be lower case, because KeyboardEvent lowers the typed name before it looks it
            // up.
            const char* name;
            // Zero means the key types no character, and the event's character is then left as the
            // new event had it.
            char16_t character;
            // The numeric KeyCode value, in step with kKeyCodeNames below: f1 is 282 here and F1
            // is 282 there.
            int32_t keyCode;
            KeyModifierChange change;
        };
        // The first 47 rows; "return" and "space" follow them.
        const KeyNameRow kKeyNames[47] = {
            {"[0]", u'0', 256, kKeep}, {"[1]", u'1', 257, kKeep}, {"[2]", u'2', 258, kKeep}, {"[3]", u'3', 259, kKeep},
            {"[4]", u'4', 260, kKeep}, {"[5]", u'5', 261, kKeep}, {"[6]", u'6', 262, kKeep}, {"[7]", u'7', 263, kKeep},
            {"[8]", u'8', 264, kKeep}, {"[9]", u'9', 265, kKeep}, {"[.]", u'.', 266, kKeep}, {"[/]", u'/', 267, kKeep},
            {"[-]", u'-', 269, kKeep}, {"[+]", u'+', 270, kKeep}, {"=", u'=', 272, kKeep}, {"[=]", u'=', 272, kKeep},
            {"enter", u'\n', 271, kKeep}, {"up", 0, 273, kSetFunctionKey}, {"down", 0, 274, kSetFunctionKey},
            {"left", 0, 276, kSetFunctionKey}, {"right", 0, 275, kSetFunctionKey}, {"insert", 0, 277, kSetFunctionKey},
            {"home", 0, 278, kSetFunctionKey}, {"end", 0, 279, kSetFunctionKey}, {"pgdown", 0, 281, kSetFunctionKey},
            {"page up", 0, 280, kSetFunctionKey}, {"pgup", 0, 280, kSetFunctionKey}, {"page down", 0, 281, kSetFunctionKey},
            {"backspace", 0, 8, kSetFunctionKey}, {"delete", 0, 127, kSetFunctionKey}, {"tab", 0, 9, kKeep},
            {"f1", 0, 282, kSetFunctionKey}, {"f2", 0, 283, kSetFunctionKey}, {"f3", 0, 284, kSetFunctionKey},
            {"f4", 0, 285, kSetFunctionKey}, {"f5", 0, 286, kSetFunctionKey}, {"f6", 0, 287, kSetFunctionKey},
            {"f7", 0, 288, kSetFunctionKey}, {"f8", 0, 289, kSetFunctionKey}, {"f9", 0, 290, kSetFunctionKey},
            {"f10", 0, 291, kSetFunctionKey}, {"f11", 0, 292, kSetFunctionKey}, {"f12", 0, 293, kSetFunctionKey},
            {"f13", 0, 294, kSetFunctionKey}, {"f14", 0, 295, kSetFunctionKey}, {"f15", 0, 296, kSetFunctionKey},
            {"escape", 0, 27, kKeep}};
        // Row 47 by KeyRow's numbering. This row and the next are the two that remove the
        // FunctionKey modifier.
        const KeyNameRow kReturnRow = {"return", u'\n', 13, kClearFunctionKey};
        const KeyNameRow kSpaceRow = {"space", u' ', 32, kClearFunctionKey};

        // Joins the table and the two extra rows into one index space: 0 to 46 are the table, 47
        // is return and 48 is space. There is no range check, so an index must come from
        // BuildKeyNameIndices.
        const KeyNameRow& KeyRow(int32_t index)
        {
            return index < 47 ? kKeyNames[index] : index == 47 ? kReturnRow : kSpaceRow;
        }

        // Builds the map from key name to row index that KeyboardEvent consults. The names must be
        // distinct, since each is added as a new key.
        KeyNameIndexDictionary* BuildKeyNameIndices()
        {
            // Allocation and construction are separate steps for managed objects throughout this
            // code: the memory comes from the managed heap and Ctor has to be called by hand
            // before use.
            auto* indices = static_cast<KeyNameIndexDictionary*>(AllocateManagedObject(&KeyNameIndexDictionary::s_ManagedClass));
            indices->Ctor();
            // 49 is the 47 table rows plus return and space. A new row means changing the array
            // size, the bounds in KeyRow and this limit together, or a name would be lost or point
            // to the wrong row.
            for (int32_t i = 0; i < 49; ++i)
                indices->Add(Text(KeyRow(i).name), i);
            return indices;
        }
    }

    // ---- Event ----------------------------------------------------------------------------------

    Event* Event::s_Current = nullptr;
    // Made on the first call of Internal_MakeMasterEventCurrent and then reused, with its display
    // index changed, so no new event is allocated for each pass.
    Event* Event::s_MasterEvent = nullptr;
    // Stays null until KeyboardEvent first gets a non-empty key, and is kept from then on.
    KeyNameIndexDictionary* Event::s_KeyNameIndices = nullptr;
    ManagedInternalCall<int32_t(ManagedObject*)> Event::s_GetTypeCall("ZelkoEngine.Event::get_type()");

    // The new record belongs to this object until Finalize hands the handle back. Without this
    // call the handle has no record behind it, and the accessors below work on that record.
    void Event::Ctor(int32_t displayIndex) { m_Handle = s_EventCreate(displayIndex); }

    void Event::Finalize()
    {
        // A display's GUI state may hold the record as its current event: the release runs on the
        // main thread, which makes the state forget it first.
        FinalizeNativeHandle<s_EventDestroy>(this, &Event::s_ManagedClass, m_Handle, kReleaseOnMainThread);
    }

    int32_t Event::get_rawType() { return s_GetRawType(this); }
    void Event::set_type(int32_t value) { s_SetType(this, value); }
    // The local is zeroed first, so the returned vector has defined components whatever the call
    // writes. The other structure getters in this file follow the same pattern.
    Vector2 Event::get_mousePosition()
    {
        Vector2 result{};
        s_GetMousePosition(this, &result);
        return result;
    }
    Vector2 Event::get_delta()
    {
        Vector2 result{};
        s_GetDelta(this, &result);
        return result;
    }
    int32_t Event::get_modifiers() { return s_GetModifiers(this); }
    void Event::set_modifiers(int32_t value) { s_SetModifiers(this, value); }
    int32_t Event::get_clickCount() { return s_GetClickCount(this); }
    char16_t Event::get_character() { return s_GetCharacter(this); }
    void Event::set_character(char16_t value) { s_SetCharacter(this, value); }
    int32_t Event::get_keyCode() { return s_GetKeyCode(this); }
    void Event::set_keyCode(int32_t value) { s_SetKeyCode(this, value); }
    void Event::set_displayIndex(int32_t value) { s_SetDisplayIndex(this, value); }
    // The internal call is typed to return a plain managed object. The cast is valid because the
    // bound managed method returns a string.
    ManagedString* Event::get_commandName() { return static_cast<ManagedString*>(s_GetCommandName(this)); }
    // Judged by get_type and not by get_rawType, so the answer follows the event's present type
    // and may change during a pass.
    bool Event::get_isKey() { return IsKeyType(get_type()); }
    bool Event::get_isMouse() { return IsMouseType(get_type()); }
    bool Event::get_shift() { return (get_modifiers() & int32_t(EventModifiers::Shift)) != 0; }
    bool Event::get_alt() { return (get_modifiers() & int32_t(EventModifiers::Alt)) != 0; }
    int32_t Event::GetTypeForControl(int32_t controlID) { return s_GetTypeForControl(this, controlID); }

    // Marks the event as used. For repaint and layout events it logs a warning first, but the
    // event is still used afterwards: the warning does not stop the call.
    void Event::Use()
    {
        // Read before s_Use so that the warning names the type the event had on entry.
        const int32_t type = get_type();
        if (type == int32_t(EventType::Repaint) || type == int32_t(EventType::Layout))
        {
            std::u16string message;
            Append(message, "Event.Use() was called on an event of type ");
            AppendEventType(message, type);
            Append(message, "; repaint and layout events should not be used");
            Debug::LogWarning(Text(message));
        }
        s_Use(this);
    }

    // Builds a KeyDown event from a description: modifier characters first, then a key name, a
    // KeyCode member name or a single character. For ^#f1 the prefixes give 2 | 1 = 3, the rest f1
    // is row 31 of the table, the key code becomes 282 and the FunctionKey bit is added to the 3.
    // An unknown name is logged and still yields an event.
    Event* Event::KeyboardEvent(ManagedString* key)
    {
        auto* event = static_cast<Event*>(AllocateManagedObject(&Event::s_ManagedClass));
        event->Ctor(0);
        event->set_type(int32_t(EventType::KeyDown));
        // A null or empty description gives a bare KeyDown event, with the modifiers, character
        // and key code it was created with.
        if (key == nullptr || key->length == 0)
            return event;
        int32_t at = 0;
        int32_t modifiers = 0;
        // Stops at the first character that is not a modifier sign. The order of the signs is
        // irrelevant and repeats are harmless, because the bits are combined with OR. One of the
        // four signs at the front is therefore never read as the key itself.
        for (; at < key->length; ++at)
        {
            const char16_t c = key->chars[at];
            // One bit for each sign: #a gives 1, ^a gives 2, &a gives 4 and %a gives 8. Zero
            // doubles as the mark that the prefix has ended.
            const int32_t bit = c == u'#' ? 1 : c == u'^' ? 2 : c == u'&' ? 4 : c == u'%' ? 8 : 0;
            if (bit == 0)
                break;
            modifiers |= bit;
        }
        // Added to the modifiers the new event already has, not put in their place.
        event->set_modifiers(event->get_modifiers() | modifiers);
        ManagedString* rest = System::StringOperations::ToLowerInvariant(
            System::StringOperations::Substring(key, at, key->length - at));
        // The map is built on demand, so programs that never describe a key this way do not pay
        // for it.
        if (s_KeyNameIndices == nullptr)
            s_KeyNameIndices = BuildKeyNameIndices();
        int32_t index = 0;
        // Named keys are tried before the other two forms. That is how a one-character name such
        // as = reaches its table row with key code 272, instead of being taken as the plain
        // character with code 61.
        if (s_KeyNameIndices->TryGetValue(rest, &index))
        {
            const KeyNameRow& row = KeyRow(index);
            // The character is kept here even when modifiers are set: ^space ends with the space
            // character, key code 32 and modifier bit 2. The single-character path at the end
            // clears it instead.
            if (row.character != 0)
                event->set_character(row.character);
            event->set_keyCode(row.keyCode);
            // Runs after the prefix bits are in place and touches the FunctionKey bit alone, so
            // &up keeps its 4 and gains FunctionKey.
            if (row.change == kSetFunctionKey)
                event->set_modifiers(event->get_modifiers() | kFunctionKey);
            else if (row.change == kClearFunctionKey)
                event->set_modifiers(event->get_modifiers() & ~kFunctionKey);
            return event;
        }
        // Zero or several characters cannot be a plain character key, so the text is tried as a
        // KeyCode member name.
        if (rest->length != 1)
        {
            try
            {
                // The text is already in lower case while members are spelled like LeftShift, so
                // the match has to ignore case. With leftshift the key code becomes 304.
                event->set_keyCode(int32_t(ParseManagedEnumName(&ManagedEnumClassStorage<KeyCode>::s_Class, rest, true)));
            }
            catch (const ManagedExceptionThrow& thrown)
            {
                ManagedObject* raised = thrown.GetException();
                // Only a failed name match is handled here, that is an ArgumentException or a
                // class derived from it. The class itself is tested beside the subclass check, and
                // anything else is thrown on unchanged.
                if (!ManagedClassIsSubclassOf(raised->klass, &System::ArgumentException::s_ManagedClass) &&
                    raised->klass != &System::ArgumentException::s_ManagedClass)
                    throw;
                // The failure is reported in the log and not raised to the caller, who receives a
                // KeyDown event with the prefix modifiers and the key code it was created with.
                std::u16string message;
                Append(message, "Unable to find key name that matches '");
                message.append(ManagedStringView(rest));
                Append(message, "'");
                Debug::LogError(Text(message));
            }
            return event;
        }
        // A single character serves as both character and key code. This works because the KeyCode
        // values of letters and digits are their lower-case ASCII codes: a gives 97, the member A,
        // and 1 gives 49, the member Alpha1.
        event->set_character(rest->chars[0]);
        event->set_keyCode(int32_t(rest->chars[0]));
        // A key held with a modifier is a shortcut and types nothing: ^a ends with key code 97,
        // modifiers 2 and character 0, while plain a keeps its character.
        if (event->get_modifiers() != 0)
            event->set_character(0);
        return event;
    }

    // Makes the one shared event current for a display, on both the managed and the native side.
    // Code that keeps a reference to the current event will see its contents change when the event
    // is made current again.
    void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
    {
        if (s_MasterEvent == nullptr)
        {
            auto* master = static_cast<Event*>(AllocateManagedObject(&Event::s_ManagedClass));
            master->Ctor(displayIndex);
            s_MasterEvent = master;
        }
        // Needed when the event is reused, because the constructor set the display index of the
        // first call only.
        s_MasterEvent->set_displayIndex(displayIndex);
        // The managed current event and the native one must name the same record. Setting one
        // without the other would let GUI code read a different event from the one the engine
        // works on.
        s_Current = s_MasterEvent;
        s_SetNativeEvent(s_MasterEvent->m_Handle);
    }

    // Compares by value for key and mouse events. The checks run from cheap to specific: identity,
    // exact class, type, modifiers, and finally the key code or the position.
    bool Event::Equals(ManagedObject* other)
    {
        if (other == nullptr)
            return false;
        if (other == this)
            return true;
        // The exact class is required, which also makes the cast below valid.
        if (other->klass != klass)
            return false;
        Event* event = static_cast<Event*>(other);
        const int32_t type = get_type();
        if (type != event->get_type())
            return false;
        // The caps lock state is masked out on both sides, so the same shortcut matches whether or
        // not caps lock is on.
        constexpr int32_t kCapsLock = int32_t(EventModifiers::CapsLock);
        if ((get_modifiers() & ~kCapsLock) != (event->get_modifiers() & ~kCapsLock))
            return false;
        // The character is not compared: two key events of the same type with the same key code
        // and modifiers are equal even if they type different characters.
        if (IsKeyType(type))
            return get_keyCode() == event->get_keyCode();
        if (IsMouseType(type))
            return Vector2::op_Equality(get_mousePosition(), event->get_mousePosition());
        // Events of the remaining types carry nothing that is compared here. Two separate repaint
        // events are thus unequal, although an event still equals itself by the identity test
        // above.
        return false;
    }

    // Starts from the key code, from the position's hash, or from 1 for other types, then
    // multiplies by 37 and merges the modifiers. Key code 97 gives 3589 without modifiers and 3589
    // | 2 = 3591 with modifier bit 2. The product is taken unsigned, so a large value wraps
    // instead of overflowing a signed integer, which is undefined in C++.
    int32_t Event::GetHashCode()
    {
        int32_t hash = 1;
        const int32_t type = get_type();
        if (IsKeyType(type))
            hash = get_keyCode();
        if (IsMouseType(type))
            hash = get_mousePosition().GetHashCode();
        return static_cast<int32_t>(static_cast<uint32_t>(hash) * 37u) | get_modifiers();
    }

    // Describes the event by the fields that matter for its type. A KeyDown of the letter a
    // without modifiers reads Event:KeyDown, then Character:97, Modifiers:0 and KeyCode:97,
    // separated by three spaces. Command events show their quoted command name, and the remaining
    // types just the type.
    ManagedString* Event::ToString()
    {
        std::u16string text;
        const int32_t type = get_type();
        Append(text, "Event:");
        AppendEventType(text, type);
        if (IsKeyType(type))
        {
            const char16_t character = get_character();
            // Keys that type no character, such as the arrows, leave this part out.
            if (character != 0)
            {
                Append(text, "   Character:");
                Append(text, int64_t(character));
            }
            Append(text, "   Modifiers:");
            Append(text, int64_t(get_modifiers()));
            Append(text, "   KeyCode:");
            Append(text, int64_t(get_keyCode()));
        }
        else if (IsMouseType(type))
        {
            const Vector2 position = get_mousePosition();
            Append(text, "   Position:");
            text.append(ManagedStringView(position.ToString()));
            Append(text, " Modifiers:");
            Append(text, int64_t(get_modifiers()));
        }
        else if (type == int32_t(EventType::ValidateCommand) || type == int32_t(EventType::ExecuteCommand))
        {
            Append(text, "  \"");
            text.append(ManagedStringView(get_commandName()));
            Append(text, "\"");
        }
        return Text(text);
    }

    // ---- GUIContent -----------------------------------------------------------------------------

    GUIContent* GUIContent::s_Text = nullptr;
    // The three static contents are scratch objects, overwritten by each use, while none is a
    // lasting empty content. All four are null until StaticInitialize has run.
    GUIContent* GUIContent::s_Image = nullptr;
    GUIContent* GUIContent::s_TextImage = nullptr;
    GUIContent* GUIContent::none = nullptr;

    namespace
    {
        GUIContent* NewContent()
        {
            auto* content = static_cast<GUIContent*>(AllocateManagedObject(&GUIContent::s_ManagedClass));
            content->Ctor();
            return content;
        }
    }

    // Registered as the class's static initializer. Static methods that touch these objects call
    // EnsureManagedClassInitialized first, since native callers get no automatic initialisation of
    // a managed class.
    void GUIContent::StaticInitialize()
    {
        s_Text = NewContent();
        s_Image = NewContent();
        s_TextImage = NewContent();
        none = static_cast<GUIContent*>(AllocateManagedObject(&GUIContent::s_ManagedClass));
        none->Ctor(Text(""));
    }

    // Text and tooltip start as empty strings and not as null, so code that reads their length
    // needs no null check on a default content.
    void GUIContent::Ctor()
    {
        m_Text = Text("");
        m_Image = nullptr;
        m_Tooltip = Text("");
    }

    void GUIContent::Ctor(ManagedString* text) { Ctor(text, nullptr, Text("")); }

    // Stores the references as given, null included. The other constructors that take arguments
    // end up here.
    void GUIContent::Ctor(ManagedString* text, Texture* image, ManagedString* tooltip)
    {
        m_Text = text;
        m_Image = image;
        m_Tooltip = tooltip;
    }

    // A shallow copy: both contents share the same strings and the same image afterwards. A null
    // source raises the managed null reference exception.
    void GUIContent::Ctor(GUIContent* source)
    {
        if (source == nullptr)
            RaiseManagedNullReference();
        Ctor(source->m_Text, source->m_Image, source->m_Tooltip);
    }

    // Hands out one shared object. A caller that changes it changes the empty content for everyone
    // else, including the GUIStyle::Draw overload that takes no content.
    GUIContent* GUIContent::get_none()
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        return none;
    }

    namespace
    {
        // Strings never change, so a tooltip that is already empty stays: the temporary contents
        // of every control and the end of every GUI pass then allocate nothing.
        void EmptyTooltip(GUIContent* content)
        {
            if (!IsEmptyText(content->m_Tooltip))
                content->m_Tooltip = Text("");
        }
    }

    // Wraps a text without allocating a content. The result is valid until the next call: after
    // Temp of A and then Temp of B, both results are the same object and read B. Copy it to keep
    // it longer.
    GUIContent* GUIContent::Temp(ManagedString* text)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        s_Text->m_Text = text;
        EmptyTooltip(s_Text);
        return s_Text;
    }

    // Creates a separate content for each text, because the entries must exist side by side and
    // cannot share the scratch object. A null entry becomes a content with null text; a null array
    // raises the managed null reference exception.
    ManagedArray* GUIContent::Temp(ManagedArray* texts)
    {
        if (texts == nullptr)
            RaiseManagedNullReference();
        ManagedArray* contents = NewManagedArray(&GUIContent::s_ManagedClass, texts->length);
        for (int32_t i = 0; i < texts->length; ++i)
        {
            auto* content = static_cast<GUIContent*>(AllocateManagedObject(&GUIContent::s_ManagedClass));
            content->Ctor(texts->At<ManagedString*>(i));
            contents->At<GUIContent*>(i) = content;
        }
        return contents;
    }

    // Drops the texts and images held by the scratch contents, so that these statics do not keep
    // them alive for the garbage collector. The texts become null and not empty; Temp stores a
    // fresh text before it hands its object out again.
    void GUIContent::ClearTemps()
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        s_Text->m_Text = nullptr;
        EmptyTooltip(s_Text);
        s_Image->m_Image = nullptr;
        EmptyTooltip(s_Image);
        s_TextImage->m_Text = nullptr;
        s_TextImage->m_Image = nullptr;
    }

    // ---- GUIStyleState --------------------------------------------------------------------------

    void GUIStyleState::Ctor()
    {
        // This form owns its record. The null owner on the next line is the mark of ownership that
        // Finalize tests before it cleans up.
        m_NativeState = s_StateInit();
        m_OwnerStyle = nullptr;
    }

    // A view of a record inside a style. Setting the owner tells Finalize to leave the record
    // alone; with a null owner the style's memory would be released twice.
    void GUIStyleState::Ctor(GUIStyle* owner, void* state)
    {
        m_OwnerStyle = owner;
        m_NativeState = state;
    }

    // Allocates and constructs a view in one step, for GUIStyle::get_normal.
    GUIStyleState* GUIStyleState::WrapStateOfStyle(GUIStyle* owner, void* state)
    {
        auto* wrapper = static_cast<GUIStyleState*>(AllocateManagedObject(&GUIStyleState::s_ManagedClass));
        wrapper->Ctor(owner, state);
        return wrapper;
    }

    // Writes through to the native record, so a change made on a view shows in the style it
    // belongs to.
    void GUIStyleState::set_background(Texture* value) { s_SetBackground(this, value); }
    void GUIStyleState::set_textColor(Color value) { s_SetTextColor(this, &value); }

    void GUIStyleState::Finalize()
    {
        // A view into a style leaves the record to the style. An owned record is plain memory,
        // freed where the finalizer runs.
        ManagedObject* raised = nullptr;
        // Both conditions are needed: the first leaves borrowed records to their style, the second
        // skips a record that was never created or has already been cleaned up.
        if (m_OwnerStyle == nullptr && m_NativeState != nullptr)
        {
            // An exception from the cleanup is held back until the handle is cleared and the base
            // finalizer has run, and is raised again at the end. Letting it out here would skip
            // both steps.
            try
            {
                s_StateCleanup(this);
            }
            catch (const ManagedExceptionThrow& thrown)
            {
                raised = thrown.GetException();
            }
            // Cleared after a failed cleanup as well, so a repeated finalization cannot release
            // the same record again.
            m_NativeState = nullptr;
        }
        ManagedObject::Finalize();
        if (raised != nullptr)
            RaiseManagedException(raised);
    }

    // ---- GUIStyle -------------------------------------------------------------------------------

    GUIStyle* GUIStyle::s_None = nullptr;
    // Works together with the keyboard control in DrawWithTextSelection: with this off, that
    // method reports no focus even for the control that has it. The Draw overloads do not consult
    // it.
    bool GUIStyle::showKeyboardFocus = true;

    void GUIStyle::StaticInitialize() { showKeyboardFocus = true; }

    // The managed style itself is passed to the native side, and the returned record is what the
    // style's accessors work on.
    void GUIStyle::Ctor() { m_NativeStyle = s_StyleCreate(this); }

    // Releases in place, on the thread that runs the finalizer, unlike Event, whose release has to
    // move to the main thread.
    void GUIStyle::Finalize()
    {
        FinalizeNativeHandle<s_StyleDestroy>(this, &GUIStyle::s_ManagedClass, m_NativeStyle, kReleaseInPlace);
    }

    // Creates the plain style on first use and shares it from then on, so changes made to it are
    // seen by every caller.
    GUIStyle* GUIStyle::get_none()
    {
        if (s_None == nullptr)
        {
            auto* style = static_cast<GUIStyle*>(AllocateManagedObject(&GUIStyle::s_ManagedClass));
            style->Ctor();
            s_None = style;
        }
        return s_None;
    }

    ManagedString* GUIStyle::get_name() { return static_cast<ManagedString*>(s_GetName(this)); }
    void GUIStyle::set_name(ManagedString* value) { s_SetName(this, value); }
    ManagedObject* GUIStyle::get_font() { return s_GetFont(this); }
    int32_t GUIStyle::get_imagePosition() { return s_GetImagePosition(this); }
    bool GUIStyle::get_wordWrap() { return s_GetWordWrap(this); }
    float GUIStyle::get_fixedWidth() { return s_GetFixedWidth(this); }
    float GUIStyle::get_fixedHeight() { return s_GetFixedHeight(this); }
    bool GUIStyle::get_stretchWidth() { return s_GetStretchWidth(this); }
    void GUIStyle::set_stretchWidth(bool value) { s_SetStretchWidth(this, value); }
    bool GUIStyle::get_stretchHeight() { return s_GetStretchHeight(this); }
    void GUIStyle::set_stretchHeight(bool value) { s_SetStretchHeight(this, value); }
    void GUIStyle::set_fontSize(int32_t value) { s_SetFontSize(this, value); }
    Vector2 GUIStyle::get_contentOffset()
    {
        Vector2 result{};
        s_GetContentOffset(this, &result);
        return result;
    }
    void GUIStyle::set_contentOffset(Vector2 value) { s_SetContentOffset(this, &value); }
    void GUIStyle::set_Internal_clipOffset(Vector2 value) { s_SetClipOffset(this, &value); }

    // Creates the view on first use and keeps it, so repeated calls return the same object. The
    // field is registered as not serialized, because the view holds a pointer into this style's
    // own native record.
    GUIStyleState* GUIStyle::get_normal()
    {
        if (m_Normal == nullptr)
            m_Normal = GUIStyleState::WrapStateOfStyle(this, s_GetStyleStatePtr(this, 0));
        return m_Normal;
    }

    namespace
    {
        // The cache is taken by reference, so that storing into it fills the style's own field.
        // The new offset gets the style as its owner together with a pointer into the style's
        // record, as the state view does.
        RectOffset* CachedOffset(GUIStyle* style, RectOffset*& cache, int32_t index)
        {
            if (cache == nullptr)
            {
                auto* offset = static_cast<RectOffset*>(AllocateManagedObject(&RectOffset::s_ManagedClass));
                offset->Ctor(style, s_GetRectOffsetPtr(style, index));
                cache = offset;
            }
            return cache;
        }
    }

    RectOffset* GUIStyle::get_margin() { return CachedOffset(this, m_Margin, 1); }
    RectOffset* GUIStyle::get_padding() { return CachedOffset(this, m_Padding, 2); }

    // The default rounding mode rounds halves to even.
    float RoundGUILineHeight(float lineHeight) { return std::nearbyint(lineHeight); }

    // Rounds the native height to a whole number: 14.5 becomes 14 and 15.5 becomes 16, because
    // halves go to the even neighbour.
    float GUIStyle::get_lineHeight() { return RoundGUILineHeight(s_GetLineHeight(m_NativeStyle)); }

    // The height follows the width only if nothing fixes it and the text may wrap. A fixed height
    // of 40 gives false at once, whatever the wrapping; zero is the value that means not fixed.
    bool GUIStyle::get_heightDependsOnWidth()
    {
        return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
    }

    // Passes the shared empty content, so the native call still receives an object and not null.
    void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Internal_Draw(position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
    }

    void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        Internal_Draw(position, content, isHover, isActive, on, hasKeyboardFocus);
    }

    void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }

    // Null content is reported and skipped here, before the native call. The overloads that take
    // hover, active and focus flags pass their content on unchecked.
    void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
    {
        if (content == nullptr)
        {
            Debug::LogError(Text("GUIStyle.Draw was given a null content: nothing is drawn"));
            return;
        }
        Internal_Draw2(position, content, controlID, on);
    }

    void GUIStyle::Internal_Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
    {
        s_Draw(this, &position, content, isHover, isActive, on, hasKeyboardFocus);
    }

    void GUIStyle::Internal_Draw2(Rect position, GUIContent* content, int32_t controlID, bool on)
    {
        s_Draw2(this, &position, content, controlID, on);
    }

    namespace
    {
        // The blinking cursor's colour of the current skin's settings at this moment.
        Color CursorColorNow()
        {
            // Without a current skin the settings are null, and GetGUICursorColor then falls back
            // to white and the engine's flash speed.
            GUISettings* settings = GUISkin::s_Current != nullptr ? GUISkin::s_Current->m_Settings : nullptr;
            // The time is measured from the flash offset, so the blink starts its cycle at that
            // moment and not at program start.
            return GetGUICursorColor(settings, Time::get_realtimeSinceStartup() - GUIStyle::Internal_GetCursorFlashOffset());
        }

        // The fallback without a skin is the same light blue that the GUISettings constructor
        // sets, so both cases look alike.
        Color SelectionColorNow()
        {
            GUISettings* settings = GUISkin::s_Current != nullptr ? GUISkin::s_Current->m_Settings : nullptr;
            return settings != nullptr ? settings->m_SelectionColor : Color{0.5f, 0.5f, 1, 1};
        }

        // Raises the managed null reference exception outside event handling, so the drawing
        // methods can use the result without a check of their own.
        Event& CurrentEvent()
        {
            if (Event::s_Current == nullptr)
                RaiseManagedNullReference();
            return *Event::s_Current;
        }
    }

    // Works out the blink: the cursor is visible in the first half of each period and fully
    // transparent in the second. With a speed of 1, an elapsed time of 2.3 leaves a phase of 0.3
    // and shows it, while 2.7 leaves 0.7 and hides it. The speed is the length of one period in
    // seconds.
    Color GetGUICursorColor(GUISettings* settings, float elapsedSeconds)
    {
        const Color visible = settings != nullptr ? settings->m_CursorColor : Color{1, 1, 1, 1};
        const float speed = settings != nullptr ? settings->get_cursorFlashSpeed() : s_GetCursorFlashSpeed();
        // Zero means a steady cursor. The early return also keeps the zero from reaching fmod and
        // the division below.
        if (speed == 0.0f)
            return visible;
        // The remainder keeps the sign of the elapsed time, so a negative time gives a negative
        // phase and counts as visible.
        const float phase = std::fmod(elapsedSeconds, speed);
        return phase / speed < 0.5f ? visible : Color{0, 0, 0, 0};
    }

    // Draws in repaint events alone and returns silently in others, but without any current event
    // it raises. The control id parameter is unnamed because it plays no part here.
    void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t, int32_t character)
    {
        if (CurrentEvent().get_type() != int32_t(EventType::Repaint))
            return;
        Color color = CursorColorNow();
        s_DrawCursor(this, &position, content, character, &color);
    }

    void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                         int32_t lastSelectedCharacter, bool drawSelectionAsComposition)
    {
        // Active and focus are worked out here from the hot and keyboard controls, so the caller
        // passes an id and no flags. There is no test for a repaint event as in DrawCursor; that
        // is left to the caller.
        const bool active = controlID == s_GetHotControl();
        const bool focus = controlID == s_GetKeyboardControl() && showKeyboardFocus;
        Color cursor = CursorColorNow();
        const Vector2 mouse = CurrentEvent().get_mousePosition();
        // The left and top edges belong to the rectangle, the right and bottom ones do not. With x
        // at 10 and a width of 20, 10 is inside and 30 is outside, so two controls that touch are
        // never hovered together. An empty rectangle is never hovered.
        const bool hover = mouse.x >= position.m_XMin && mouse.x < position.m_XMin + position.m_Width &&
                           mouse.y >= position.m_YMin && mouse.y < position.m_YMin + position.m_Height;
        Color selection = SelectionColorNow();
        // The constant false is the on flag: text drawn through here has no toggled state.
        s_DrawWithTextSelection(this, &position, content, hover, active, false, focus, drawSelectionAsComposition,
                                firstSelectedCharacter, lastSelectedCharacter, &cursor, &selection);
    }

    void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                         int32_t lastSelectedCharacter)
    {
        DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
    }

    // Maps a character index to the point where the cursor stands in the laid-out text.
    // GetCursorStringIndex goes the other way, from a point to an index, and both need the same
    // rectangle and content to agree.
    Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
    {
        Vector2 result{};
        s_GetCursorPixelPosition(this, &position, content, cursorStringIndex, &result);
        return result;
    }

    int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
    {
        return s_GetCursorStringIndex(this, &position, content, &cursorPixelPosition);
    }

    Vector2 GUIStyle::CalcSize(GUIContent* content)
    {
        Vector2 result{};
        s_CalcSize(this, content, &result);
        return result;
    }

    // The limits go in through one vector and the size comes back through another. Their order in
    // the call matters, as both have the same type.
    Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
    {
        Vector2 result{};
        s_CalcSizeWithConstraints(this, content, &constraints, &result);
        return result;
    }

    float GUIStyle::CalcHeight(GUIContent* content, float width) { return s_CalcHeight(this, content, width); }

    // The native call packs both widths into one vector, the minimum in x and the maximum in y.
    // Both output pointers are written without a check and must be valid.
    void GUIStyle::CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth)
    {
        Vector2 result{};
        s_CalcMinMaxWidth(this, content, &result);
        *minWidth = result.x;
        *maxWidth = result.y;
    }

    void GUIStyle::SetMouseTooltip(ManagedString* tooltip, Rect screenRect) { s_SetMouseTooltip(tooltip, &screenRect); }
    float GUIStyle::Internal_GetCursorFlashOffset() { return s_GetCursorFlashOffset(); }
    void GUIStyle::SetDefaultFont(ManagedObject* font) { s_SetDefaultFont(font); }

    ManagedString* GUIStyle::ToString()
    {
        std::u16string text;
        Append(text, "GUIStyle '");
        text.append(ManagedStringView(get_name()));
        Append(text, "'");
        return Text(text);
    }

    // ---- GUISettings ----------------------------------------------------------------------------

    void GUISettings::Ctor()
    {
        // These defaults apply to a settings object made in code. The white cursor and the light
        // blue selection repeat the fallbacks used when there is no current skin, so a change
        // belongs in both places.
        m_DoubleClickSelectsWord = true;
        m_TripleClickSelectsLine = true;
        m_CursorColor = Color{1, 1, 1, 1};
        // Negative means not set: get_cursorFlashSpeed then asks the engine. Zero would not do as
        // a default, since it stands for a cursor that does not blink.
        m_CursorFlashSpeed = -1.0f;
        m_SelectionColor = Color{0.5f, 0.5f, 1, 1};
    }

    // Returns the skin's own speed when it is zero or more, and the engine's otherwise: -1 gives
    // the engine's value, 0 stays 0 and keeps the cursor steady.
    float GUISettings::get_cursorFlashSpeed()
    {
        // A NaN fails the comparison too.
        return m_CursorFlashSpeed >= 0.0f ? m_CursorFlashSpeed : s_GetCursorFlashSpeed();
    }

    // ---- GUISkin --------------------------------------------------------------------------------

    const char* const kGUIStyleThumbSuffix = "thumb";
    // The suffixes are the endings of the scroll-bar part names in kBuiltinNames:
    // horizontalscrollbar plus leftbutton is slot 13, and verticalscrollbar plus upbutton is slot
    // 17. A change here needs the same change in that table.
    const char* const kGUIStyleLeftButtonSuffix = "leftbutton";
    const char* const kGUIStyleRightButtonSuffix = "rightbutton";
    const char* const kGUIStyleUpButtonSuffix = "upbutton";
    const char* const kGUIStyleDownButtonSuffix = "downbutton";

    namespace
    {
        // Sizes the name and registration tables and bounds the slot loops. The static_assert
        // below ties the same number to the field layout of GUISkin.
        constexpr int kBuiltinSlotCount = 20;
        // Slot order (the skin's field order); the scroll-bar parts are the bars' names and suffixes.
        const char* const kBuiltinNames[kBuiltinSlotCount] = {
            "box", "button", "toggle", "label", "textfield", "textarea", "window", "horizontalslider",
            "horizontalsliderthumb", "verticalslider", "verticalsliderthumb", "horizontalscrollbar",
            "horizontalscrollbarthumb", "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton",
            "verticalscrollbar", "verticalscrollbarthumb", "verticalscrollbarupbutton", "verticalscrollbardownbutton",
            "scrollview"};
        // The cache registers slot 6 (window) before 4 and 5.
        const int kRegistrationOrder[kBuiltinSlotCount] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

        // Treats the consecutive style fields of the skin as an array starting at builtinStyle1.
        // This holds as long as nothing is inserted between them, which the static_assert below
        // checks.
        GUIStyle** Slots(GUISkin* skin) { return &skin->builtinStyle1; }

        GUIStyle* NewStyle()
        {
            auto* style = static_cast<GUIStyle*>(AllocateManagedObject(&GUIStyle::s_ManagedClass));
            style->Ctor();
            return style;
        }
    }
    // First and last slot must lie 19 pointers apart. This catches an inserted or removed field
    // but not two swapped ones, so reordering fields calls for the same reordering in
    // kBuiltinNames.
    static_assert(ZELKO_MANAGED_OFFSET_OF(GUISkin, scrollView) - ZELKO_MANAGED_OFFSET_OF(GUISkin, builtinStyle1) ==
                      19 * sizeof(void*),
                  "the twenty built-in slots are consecutive");

    // Returns null for a slot outside 0 to 19, where SetBuiltinStyle and GetBuiltinStyle raise an
    // exception instead.
    const char* GetBuiltinGUIStyleName(int slot)
    {
        return slot >= 0 && slot < kBuiltinSlotCount ? kBuiltinNames[slot] : nullptr;
    }

    // Shared by all skins: made on first use by get_error, styled by BuildStyleCache and dropped
    // by ResetStatics.
    GUIStyle* GUISkin::s_ErrorStyle = nullptr;
    GUISkin::SkinChangedCallback* GUISkin::s_SkinChanged = nullptr;
    GUISkin* GUISkin::s_Current = nullptr;

    void GUISkin::Ctor()
    {
        // The skin gets its own settings object from the start. The style cache stays null, which
        // is the sign for FindStyle to build it on first lookup.
        auto* settings = static_cast<GUISettings*>(AllocateManagedObject(&GUISettings::s_ManagedClass));
        settings->Ctor();
        m_Settings = settings;
        m_StyleCache = nullptr;
        ScriptableObject::Ctor();
        // The array starts with one null entry. BuildStyleCache skips null entries, so it adds
        // nothing to the lookup.
        m_CustomStyles = static_cast<ManagedArrayOf<GUIStyle*>*>(NewManagedArray(&GUIStyle::s_ManagedClass, 1));
    }

    void GUISkin::set_font(Font* value)
    {
        m_Font = value;
        // The default font belongs to the current skin, so another skin's font is merely stored
        // here; MakeCurrent installs it once that skin becomes current.
        if (Object::op_Equality(s_Current, this))
            GUIStyle::SetDefaultFont(reinterpret_cast<ManagedObject*>(m_Font));
        Apply();
    }

    // Replaces a built-in style and rebuilds the lookup at once. The rebuild gives the style the
    // slot's built-in name, overwriting its own. Null is accepted and is replaced by a new plain
    // style during the rebuild.
    void GUISkin::SetBuiltinStyle(int32_t slot, GUIStyle* style)
    {
        if (slot < 0 || slot >= kBuiltinSlotCount)
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "built-in style slot");
        Slots(this)[slot] = style;
        Apply();
    }

    // Reads the field directly and builds nothing, so the result can be null for a skin whose
    // styles have not been built yet.
    GUIStyle* GUISkin::GetBuiltinStyle(int32_t slot)
    {
        if (slot < 0 || slot >= kBuiltinSlotCount)
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "built-in style slot");
        return Slots(this)[slot];
    }

    // Keeps the caller's array and does not copy it. Entries changed later are missing from the
    // lookup until Apply runs again.
    void GUISkin::set_customStyles(ManagedArrayOf<GUIStyle*>* value)
    {
        m_CustomStyles = value;
        Apply();
    }

    GUIStyle* GUISkin::get_error()
    {
        if (s_ErrorStyle == nullptr)
            s_ErrorStyle = NewStyle();
        return s_ErrorStyle;
    }

    // Null custom styles are reported but do not stop the rebuild; the built-in styles remain
    // available.
    void GUISkin::Apply()
    {
        if (m_CustomStyles == nullptr)
            Debug::Log(Text("The skin's custom styles are null: only the built-in styles are available"));
        BuildStyleCache();
    }

    // Fills empty slots, then builds the lookup from scratch, built-in styles first and custom
    // ones after. Starting from a new dictionary means that names of replaced styles do not
    // linger.
    void GUISkin::BuildStyleCache()
    {
        GUIStyle** slots = Slots(this);
        for (int slot = 0; slot < kBuiltinSlotCount; ++slot)
            if (slots[slot] == nullptr)
                slots[slot] = NewStyle();
        auto* cache = static_cast<GUIStyleCache*>(AllocateManagedObject(&GUIStyleCache::s_ManagedClass));
        // Style names ignore case: Button and button find the same entry.
        cache->CtorWithComparer(System::StringComparer::get_OrdinalIgnoreCase());
        m_StyleCache = cache;
        // The order sets the sequence in which names enter the dictionary. Lookups do not depend
        // on it, because the twenty names differ.
        for (int slot : kRegistrationOrder)
        {
            ManagedString* name = Text(kBuiltinNames[slot]);
            cache->set_Item(name, slots[slot]);
            // The slot's name is forced onto the style. If one style object sits in two slots,
            // both names find it, but it ends up carrying the name registered last.
            slots[slot]->set_name(name);
        }
        // Custom styles are stored after the built-in ones and overwrite equal names: a custom
        // style called Button is what a lookup for button returns, while the skin's button slot
        // keeps its own style. Among custom styles with the same name, the last wins.
        if (m_CustomStyles != nullptr)
            for (int32_t i = 0; i < m_CustomStyles->length; ++i)
                if (GUIStyle* style = m_CustomStyles->At<GUIStyle*>(i))
                    cache->set_Item(style->get_name(), style);
        // The shared error style gets red text, so that a control drawn with a missing style
        // stands out on screen. Every rebuild sets it again.
        GUIStyle* error = get_error();
        error->set_stretchHeight(true);
        error->get_normal()->set_textColor(Color{1, 0, 0, 1});
    }

    // Looks a style up by name, building the lookup first if needed. Returns null for an unknown
    // name or a destroyed skin and raises for a null name. GetStyle adds the fallback for callers
    // that need a style to draw with.
    GUIStyle* GUISkin::FindStyle(ManagedString* styleName)
    {
        // Uses the engine's object equality, which counts a destroyed object as null although the
        // managed wrapper still exists. A plain pointer test would miss that case.
        if (Object::op_Equality(this, nullptr))
        {
            Debug::LogError(Text("The GUI skin has been destroyed: its styles cannot be found"));
            return nullptr;
        }
        if (m_StyleCache == nullptr)
            BuildStyleCache();
        // Checked here so that the caller gets a managed ArgumentNullException that names the
        // parameter key.
        if (styleName == nullptr)
            RaiseManagedExceptionByName("System", "ArgumentNullException", "key");
        // Starts as null, which remains the result when the name is not in the lookup.
        GUIStyle* style = nullptr;
        m_StyleCache->TryGetValue(styleName, &style);
        return style;
    }

    // An unknown name is not an exception: a warning is logged and the shared error style is
    // returned, so the control can still be drawn.
    GUIStyle* GUISkin::GetStyle(ManagedString* styleName)
    {
        if (GUIStyle* style = FindStyle(styleName))
            return style;
        std::u16string message;
        Append(message, "Unable to find style '");
        message.append(ManagedStringView(styleName));
        Append(message, "' in skin '");
        message.append(ManagedStringView(get_name()));
        Append(message, "' ");
        // Adds the type of the event being handled, which helps to tell a layout pass from a
        // repaint. Without a current event the message ends after the skin's name.
        if (Event::s_Current != nullptr)
            AppendEventType(message, Event::s_Current->get_type());
        Debug::LogWarning(Text(message));
        return get_error();
    }

    // The order matters: the skin is current and its font installed before the callback runs, so a
    // listener that reads either sees the new skin. Nothing skips the work when the skin is
    // already current.
    void GUISkin::MakeCurrent()
    {
        s_Current = this;
        GUIStyle::SetDefaultFont(reinterpret_cast<ManagedObject*>(m_Font));
        if (s_SkinChanged != nullptr)
            s_SkinChanged->Invoke();
    }

    // Forgets the current skin and the error style, which get_error makes anew when asked. The
    // skin-changed callback is left in place.
    void GUISkin::ResetStatics()
    {
        s_Current = nullptr;
        s_ErrorStyle = nullptr;
    }
}

// ---- registration -----------------------------------------------------------------------------

using namespace ZelkoEngine;

// Short names for the registration blocks below. They are undefined again at the end of the file,
// because words this common could clash with other code.
#define PUBLIC kManagedMethodPublic
#define ACCESSOR (kManagedMethodPublic | kManagedMethodSpecialName)
// Registers a constructor under the name the managed runtime uses for it. Ctor is overloaded in
// several classes, so the member pointer type passed in is what picks the overload.
#define CTOR(SIGNATURE) ZELKO_METHOD_NAMED(static_cast<SIGNATURE>(&Self::Ctor), ".ctor", ACCESSOR)

// The names given here are also what AppendEventType prints in warnings and in Event::ToString, so
// renaming one changes those texts.
ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::EventType, IMGUI_MODULE, "ZelkoEngine", "EventType")
    ZELKO_ENUM_VALUE("MouseDown", EventType::MouseDown) ZELKO_ENUM_VALUE("MouseUp", EventType::MouseUp)
    ZELKO_ENUM_VALUE("MouseMove", EventType::MouseMove) ZELKO_ENUM_VALUE("MouseDrag", EventType::MouseDrag)
    ZELKO_ENUM_VALUE("KeyDown", EventType::KeyDown) ZELKO_ENUM_VALUE("KeyUp", EventType::KeyUp)
    ZELKO_ENUM_VALUE("ScrollWheel", EventType::ScrollWheel) ZELKO_ENUM_VALUE("Repaint", EventType::Repaint)
    ZELKO_ENUM_VALUE("Layout", EventType::Layout) ZELKO_ENUM_VALUE("DragUpdated", EventType::DragUpdated)
    ZELKO_ENUM_VALUE("DragPerform", EventType::DragPerform) ZELKO_ENUM_VALUE("Ignore", EventType::Ignore)
    ZELKO_ENUM_VALUE("Used", EventType::Used) ZELKO_ENUM_VALUE("ValidateCommand", EventType::ValidateCommand)
    ZELKO_ENUM_VALUE("ExecuteCommand", EventType::ExecuteCommand) ZELKO_ENUM_VALUE("DragExited", EventType::DragExited)
    ZELKO_ENUM_VALUE("ContextClick", EventType::ContextClick)
    ZELKO_ENUM_VALUE("MouseEnterWindow", EventType::MouseEnterWindow)
    ZELKO_ENUM_VALUE("MouseLeaveWindow", EventType::MouseLeaveWindow)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::EventModifiers, IMGUI_MODULE, "ZelkoEngine", "EventModifiers")
    ZELKO_ENUM_VALUE("None", EventModifiers::None) ZELKO_ENUM_VALUE("Shift", EventModifiers::Shift)
    ZELKO_ENUM_VALUE("Control", EventModifiers::Control) ZELKO_ENUM_VALUE("Alt", EventModifiers::Alt)
    ZELKO_ENUM_VALUE("Command", EventModifiers::Command) ZELKO_ENUM_VALUE("Numeric", EventModifiers::Numeric)
    ZELKO_ENUM_VALUE("CapsLock", EventModifiers::CapsLock) ZELKO_ENUM_VALUE("FunctionKey", EventModifiers::FunctionKey)
ZELKO_END_MANAGED_CLASS()

namespace
{
    // One member of the KeyCode enumeration, kept in a table so that the registration can loop
    // over it instead of spelling out each member.
    struct KeyCodeName
    {
        const char* name;
        int32_t value;
    };
    // From 32 to 126 the values are ASCII codes, with the letters at their lower-case codes 97 to
    // 122 and no members at 65 to 90. KeyboardEvent depends on this when it uses a lowered
    // character directly as a key code, and parses these names when the text is longer.
    const KeyCodeName kKeyCodeNames[] = {
        {"None", 0}, {"Backspace", 8}, {"Tab", 9}, {"Clear", 12}, {"Return", 13}, {"Pause", 19}, {"Escape", 27},
        {"Space", 32}, {"Exclaim", 33}, {"DoubleQuote", 34}, {"Hash", 35}, {"Dollar", 36}, {"Percent", 37},
        {"Ampersand", 38}, {"Quote", 39}, {"LeftParen", 40}, {"RightParen", 41}, {"Asterisk", 42}, {"Plus", 43},
        {"Comma", 44}, {"Minus", 45}, {"Period", 46}, {"Slash", 47}, {"Alpha0", 48}, {"Alpha1", 49}, {"Alpha2", 50},
        {"Alpha3", 51}, {"Alpha4", 52}, {"Alpha5", 53}, {"Alpha6", 54}, {"Alpha7", 55}, {"Alpha8", 56}, {"Alpha9", 57},
        {"Colon", 58}, {"Semicolon", 59}, {"Less", 60}, {"Equals", 61}, {"Greater", 62}, {"Question", 63}, {"At", 64},
        {"LeftBracket", 91}, {"Backslash", 92}, {"RightBracket", 93}, {"Caret", 94}, {"Underscore", 95},
        {"BackQuote", 96}, {"A", 97}, {"B", 98}, {"C", 99}, {"D", 100}, {"E", 101}, {"F", 102}, {"G", 103},
        {"H", 104}, {"I", 105}, {"J", 106}, {"K", 107}, {"L", 108}, {"M", 109}, {"N", 110}, {"O", 111}, {"P", 112},
        {"Q", 113}, {"R", 114}, {"S", 115}, {"T", 116}, {"U", 117}, {"V", 118}, {"W", 119}, {"X", 120}, {"Y", 121},
        {"Z", 122}, {"LeftCurlyBracket", 123}, {"Pipe", 124}, {"RightCurlyBracket", 125}, {"Tilde", 126},
        {"Delete", 127}, {"Keypad0", 256}, {"Keypad1", 257}, {"Keypad2", 258}, {"Keypad3", 259}, {"Keypad4", 260},
        {"Keypad5", 261}, {"Keypad6", 262}, {"Keypad7", 263}, {"Keypad8", 264}, {"Keypad9", 265},
        {"KeypadPeriod", 266}, {"KeypadDivide", 267}, {"KeypadMultiply", 268}, {"KeypadMinus", 269},
        {"KeypadPlus", 270}, {"KeypadEnter", 271}, {"KeypadEquals", 272}, {"UpArrow", 273}, {"DownArrow", 274},
        {"RightArrow", 275}, {"LeftArrow", 276}, {"Insert", 277}, {"Home", 278}, {"End", 279}, {"PageUp", 280},
        {"PageDown", 281}, {"F1", 282}, {"F2", 283}, {"F3", 284}, {"F4", 285}, {"F5", 286}, {"F6", 287}, {"F7", 288},
        {"F8", 289}, {"F9", 290}, {"F10", 291}, {"F11", 292}, {"F12", 293}, {"F13", 294}, {"F14", 295}, {"F15", 296},
        {"Numlock", 300}, {"CapsLock", 301}, {"ScrollLock", 302}, {"RightShift", 303}, {"LeftShift", 304},
        {"RightControl", 305}, {"LeftControl", 306}, {"RightAlt", 307}, {"LeftAlt", 308}, {"RightCommand", 309},
        {"LeftCommand", 310}, {"AltGr", 313}, {"Help", 315}, {"Print", 316}, {"SysReq", 317}, {"Break", 318},
        {"Menu", 319}, {"Mouse0", 323}, {"Mouse1", 324}, {"Mouse2", 325}, {"Mouse3", 326}, {"Mouse4", 327},
        {"Mouse5", 328}, {"Mouse6", 329}};
}

// The registration block accepts statements, so a loop adds the members in table order.
// KeyboardEvent reads them back through the enumeration's class storage.
ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::KeyCode, IMGUI_MODULE, "ZelkoEngine", "KeyCode")
    for (const KeyCodeName& key : kKeyCodeNames)
        ZELKO_ENUM_VALUE(key.name, key.value)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Event, IMGUI_MODULE, "ZelkoEngine", "Event", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_Current, "s_Current", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_MasterEvent, "s_MasterEvent", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_KeyNameIndices, "s_KeyNameIndices", kManagedFieldPrivate)
    CTOR(void (Event::*)(int32_t))
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
    ZELKO_METHOD(get_rawType, ACCESSOR) ZELKO_METHOD(get_type, ACCESSOR) ZELKO_METHOD(set_type, ACCESSOR)
    ZELKO_METHOD(get_mousePosition, ACCESSOR) ZELKO_METHOD(get_delta, ACCESSOR)
    ZELKO_METHOD(get_modifiers, ACCESSOR) ZELKO_METHOD(set_modifiers, ACCESSOR)
    ZELKO_METHOD(get_clickCount, ACCESSOR) ZELKO_METHOD(get_character, ACCESSOR) ZELKO_METHOD(set_character, ACCESSOR)
    ZELKO_METHOD(get_keyCode, ACCESSOR) ZELKO_METHOD(set_keyCode, ACCESSOR) ZELKO_METHOD(set_displayIndex, ACCESSOR)
    ZELKO_METHOD(get_commandName, ACCESSOR) ZELKO_METHOD(get_isKey, ACCESSOR) ZELKO_METHOD(get_isMouse, ACCESSOR)
    ZELKO_METHOD(get_shift, ACCESSOR) ZELKO_METHOD(get_alt, ACCESSOR)
    ZELKO_METHOD(GetTypeForControl, PUBLIC) ZELKO_METHOD(Use, PUBLIC)
    ZELKO_METHOD(get_current, ACCESSOR) ZELKO_METHOD(KeyboardEvent, PUBLIC)
    ZELKO_METHOD(Internal_MakeMasterEventCurrent, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Equals, PUBLIC) ZELKO_VIRTUAL_METHOD(GetHashCode, PUBLIC) ZELKO_VIRTUAL_METHOD(ToString, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIContent, IMGUI_MODULE, "ZelkoEngine", "GUIContent", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Text, kManagedFieldPrivate)
    ZELKO_FIELD(m_Image, kManagedFieldPrivate)
    ZELKO_FIELD(m_Tooltip, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_Text, "s_Text", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_Image, "s_Image", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_TextImage, "s_TextImage", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::none, "none", kManagedFieldPublic)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    CTOR(void (GUIContent::*)())
    CTOR(void (GUIContent::*)(ManagedString*))
    CTOR(void (GUIContent::*)(ManagedString*, Texture*, ManagedString*))
    CTOR(void (GUIContent::*)(GUIContent*))
    ZELKO_METHOD(get_none, ACCESSOR)
    ZELKO_METHOD(get_text, ACCESSOR) ZELKO_METHOD(set_text, ACCESSOR) ZELKO_METHOD(set_image, ACCESSOR)
    ZELKO_METHOD(get_tooltip, ACCESSOR) ZELKO_METHOD(set_tooltip, ACCESSOR)
    ZELKO_METHOD_NAMED(static_cast<GUIContent* (*)(ManagedString*)>(&Self::Temp), "Temp", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<ManagedArray* (*)(ManagedArray*)>(&Self::Temp), "Temp", kManagedMethodPublic)
    ZELKO_METHOD(ClearTemps, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIStyleState, IMGUI_MODULE, "ZelkoEngine", "GUIStyleState", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_NativeState, kManagedFieldPrivate)
    ZELKO_FIELD(m_OwnerStyle, kManagedFieldPrivate)
    CTOR(void (GUIStyleState::*)())
    CTOR(void (GUIStyleState::*)(GUIStyle*, void*))
    ZELKO_METHOD(WrapStateOfStyle, kManagedMethodPublic)
    ZELKO_METHOD(set_background, ACCESSOR) ZELKO_METHOD(set_textColor, ACCESSOR)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIStyle, IMGUI_MODULE, "ZelkoEngine", "GUIStyle", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_NativeStyle, kManagedFieldPrivate)
    ZELKO_FIELD(m_Normal, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_Margin, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_Padding, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_STATIC_FIELD(Self::s_None, "s_None", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::showKeyboardFocus, "showKeyboardFocus", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    CTOR(void (GUIStyle::*)())
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
    ZELKO_METHOD(get_none, ACCESSOR)
    ZELKO_METHOD(get_name, ACCESSOR) ZELKO_METHOD(set_name, ACCESSOR) ZELKO_METHOD(get_font, ACCESSOR)
    ZELKO_METHOD(get_imagePosition, ACCESSOR) ZELKO_METHOD(get_wordWrap, ACCESSOR)
    ZELKO_METHOD(get_fixedWidth, ACCESSOR) ZELKO_METHOD(get_fixedHeight, ACCESSOR)
    ZELKO_METHOD(get_stretchWidth, ACCESSOR) ZELKO_METHOD(set_stretchWidth, ACCESSOR)
    ZELKO_METHOD(get_stretchHeight, ACCESSOR) ZELKO_METHOD(set_stretchHeight, ACCESSOR)
    ZELKO_METHOD(set_fontSize, ACCESSOR) ZELKO_METHOD(get_contentOffset, ACCESSOR)
    ZELKO_METHOD(set_contentOffset, ACCESSOR) ZELKO_METHOD(set_Internal_clipOffset, ACCESSOR)
    ZELKO_METHOD(get_normal, ACCESSOR) ZELKO_METHOD(get_margin, ACCESSOR) ZELKO_METHOD(get_padding, ACCESSOR)
    ZELKO_METHOD(get_lineHeight, ACCESSOR) ZELKO_METHOD(get_heightDependsOnWidth, ACCESSOR)
    ZELKO_METHOD_NAMED(static_cast<void (GUIStyle::*)(Rect, bool, bool, bool, bool)>(&Self::Draw), "Draw", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (GUIStyle::*)(Rect, GUIContent*, bool, bool, bool, bool)>(&Self::Draw), "Draw", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t)>(&Self::Draw), "Draw", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, bool)>(&Self::Draw), "Draw", PUBLIC)
    ZELKO_METHOD(Internal_Draw, kManagedMethodPrivate) ZELKO_METHOD(Internal_Draw2, kManagedMethodPrivate)
    ZELKO_METHOD(DrawCursor, PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, int32_t, int32_t, bool)>(&Self::DrawWithTextSelection),
                       "DrawWithTextSelection", PUBLIC)
    ZELKO_METHOD_NAMED(static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, int32_t, int32_t)>(&Self::DrawWithTextSelection),
                       "DrawWithTextSelection", PUBLIC)
    ZELKO_METHOD(GetCursorPixelPosition, PUBLIC) ZELKO_METHOD(GetCursorStringIndex, PUBLIC)
    ZELKO_METHOD(CalcSize, PUBLIC) ZELKO_METHOD(CalcSizeWithConstraints, kManagedMethodPublic)
    ZELKO_METHOD(CalcHeight, PUBLIC) ZELKO_METHOD(CalcMinMaxWidth, PUBLIC)
    ZELKO_METHOD(SetMouseTooltip, kManagedMethodPublic) ZELKO_METHOD(Internal_GetCursorFlashOffset, kManagedMethodPublic)
    ZELKO_METHOD(SetDefaultFont, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(ToString, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUISettings, IMGUI_MODULE, "ZelkoEngine", "GUISettings", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_DoubleClickSelectsWord, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(m_TripleClickSelectsLine, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(m_CursorColor, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(m_CursorFlashSpeed, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(m_SelectionColor, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    CTOR(void (GUISettings::*)())
    ZELKO_METHOD(get_doubleClickSelectsWord, ACCESSOR) ZELKO_METHOD(get_tripleClickSelectsLine, ACCESSOR)
    ZELKO_METHOD(get_cursorColor, ACCESSOR) ZELKO_METHOD(get_selectionColor, ACCESSOR)
    ZELKO_METHOD(get_cursorFlashSpeed, ACCESSOR)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::KeyNameIndexDictionary, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ManagedCore::g_String, &ManagedCore::g_Int32)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIStyleCache, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ManagedCore::g_String, &ZelkoEngine::GUIStyle::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(ZelkoEngine::GUISkin::SkinChangedCallback, ZelkoEngine::GUISkin, "SkinChangedCallback",
                                 System::MulticastDelegate)
    ZELKO_VIRTUAL_METHOD(Invoke, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUISkin, IMGUI_MODULE, "ZelkoEngine", "GUISkin", ZelkoEngine::ScriptableObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Font, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(builtinStyle1, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(button, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(builtinStyle3, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(label, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(textField, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(builtinStyle6, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(window, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(horizontalSlider, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(horizontalSliderThumb, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(verticalSlider, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(verticalSliderThumb, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(horizontalScrollbar, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(builtinStyle13, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(builtinStyle14, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(builtinStyle15, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(verticalScrollbar, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(builtinStyle17, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(builtinStyle18, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(builtinStyle19, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField) ZELKO_FIELD(scrollView, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(m_CustomStyles, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(m_Settings, kManagedFieldPrivate) ZELKO_FIELD_ATTRIBUTE(SerializeField)
    ZELKO_FIELD(m_StyleCache, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_STATIC_FIELD(Self::s_ErrorStyle, "s_ErrorStyle", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_SkinChanged, "s_SkinChanged", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_Current, "current", kManagedFieldPrivate)
    CTOR(void (GUISkin::*)())
    ZELKO_METHOD(OnEnable, kManagedMethodPrivate)
    ZELKO_METHOD(get_font, ACCESSOR) ZELKO_METHOD(set_font, ACCESSOR)
    ZELKO_METHOD(get_box, ACCESSOR) ZELKO_METHOD(get_button, ACCESSOR) ZELKO_METHOD(get_label, ACCESSOR)
    ZELKO_METHOD(get_textField, ACCESSOR) ZELKO_METHOD(get_window, ACCESSOR)
    ZELKO_METHOD(get_horizontalSlider, ACCESSOR) ZELKO_METHOD(get_horizontalSliderThumb, ACCESSOR)
    ZELKO_METHOD(get_verticalSlider, ACCESSOR) ZELKO_METHOD(get_verticalSliderThumb, ACCESSOR)
    ZELKO_METHOD(get_horizontalScrollbar, ACCESSOR) ZELKO_METHOD(get_verticalScrollbar, ACCESSOR)
    ZELKO_METHOD(get_scrollView, ACCESSOR) ZELKO_METHOD(get_settings, ACCESSOR)
    ZELKO_METHOD(SetBuiltinStyle, kManagedMethodPublic) ZELKO_METHOD(GetBuiltinStyle, kManagedMethodPublic)
    ZELKO_METHOD(get_customStyles, ACCESSOR) ZELKO_METHOD(set_customStyles, ACCESSOR)
    ZELKO_METHOD(get_error, ACCESSOR)
    ZELKO_METHOD(Apply, kManagedMethodPublic) ZELKO_METHOD(BuildStyleCache, kManagedMethodPublic)
    ZELKO_METHOD(FindStyle, PUBLIC) ZELKO_METHOD(GetStyle, PUBLIC) ZELKO_METHOD(MakeCurrent, kManagedMethodPublic)
    ZELKO_METHOD(ResetStatics, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

#undef CTOR
#undef ACCESSOR
#undef PUBLIC
