/*
 * Runs one on-screen keyboard as a lazily made shared object with two edit views, a multi-line
 * text view and a single-line field in a toolbar; m_Multiline decides which is in use. The free
 * functions at the end drive it: a show request stores the text and traits, a second call takes
 * the focus, and typed text or keys then pass the length and emoji checks before they change the
 * text. Keyboard frame events place the edit view and record the covered area, while done, cancel
 * and lost focus set a status that callers poll. Text is held as UTF-16, so positions, lengths and
 * the limit count 16-bit units; UTF-8 appears only at the edges.
 */
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include <algorithm>
#include <vector>
#include "Platform/Shell/ShellTextInput.h"
#include "Platform/Shell/ShellTouches.h"
#include "Platform/Shell/ShellWindow.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/UnicodeConversion.h"

namespace
{
// The delegate and the engine's last request; both go with the runtime's clean-up.
LazyStaticObject<KeyboardDelegate> s_Delegate(kMemInput, "Input", "KeyboardDelegate", false);
LazyStaticObject<KeyboardParams> s_Request(kMemInput, "Input", "KeyboardRequest", false);

std::u16string ToUTF16(const core::string& utf8)
{
    // A UTF-8 string never needs more UTF-16 units than it has bytes, so its byte count is enough
    // room. The extra unit keeps the buffer non-empty for an empty string.
    std::vector<uint16_t> units(utf8.size() + 1);
    size_t count = 0;
    // Input that fails to convert becomes an empty string, so callers see no text rather than a
    // partial result.
    if (!UTF8ToUTF16WithSurrogates(utf8.c_str(), utf8.size(), units.data(), &count))
        return std::u16string();
    return std::u16string(units.begin(), units.begin() + count);
}

core::string ToUTF8(const std::u16string& utf16)
{
    // One UTF-16 unit takes at most three UTF-8 bytes and a surrogate pair takes four for its two
    // units, so four per unit cannot overflow.
    std::vector<char> bytes(utf16.size() * 4 + 1);
    size_t count = 0;
    UTF16ToUTF8(reinterpret_cast<const uint16_t*>(utf16.data()), utf16.size(), bytes.data(), &count);
    return core::string(bytes.data(), count);
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Marks that join the character before them into one composed sequence.
bool IsCombining(uint32_t c)
{
    // The variation selectors, the five skin tone modifiers and the zero width joiner U+200D count
    // as marks too, so they extend the sequence before them instead of starting a new one.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x200D;
}

// Reads the character at i, which must be below the text's size, and reports in units how far to
// advance. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and 2 units. A
// surrogate without its partner is returned as it stands with 1 unit, so a scan over malformed
// text still moves forward.
uint32_t CodePointAt(const std::u16string& text, size_t i, size_t& units)
{
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
    {
        units = 2;
        return 0x10000 + ((uint32_t(text[i]) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
    }
    units = 1;
    return text[i];
}

// First units that mark a sequence as an emoji, as inclusive ranges.
const uint16_t kEmojiFirstUnits[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299}};

bool IsEmojiFirstUnit(char16_t u)
{
    for (const auto& range : kEmojiFirstUnits)
        if (u >= range[0] && u <= range[1])
            return true;
    return false;
}

// Judges a whole sequence by its start: a surrogate pair by its code point range, then any
// character directly followed by the enclosing keycap U+20E3, such as a digit, then the table of
// single units. A pair outside the range falls through to the table, which holds no surrogates and
// so answers false.
bool IsEmojiSequence(const std::u16string& text, size_t start, size_t length)
{
    const char16_t u = text[start];
    if (IsHighSurrogate(u) && length >= 2)
    {
        size_t units = 0;
        const uint32_t codePoint = CodePointAt(text, start, units);
        if (codePoint >= 0x1D000 && codePoint <= 0x1F9FF)
            return true;
    }
    if (length >= 2 && text[start + 1] == 0x20E3)
        return true;
    return IsEmojiFirstUnit(u);
}

// The engine keyboard types 0-10 in platform values; 8 has no counterpart and opens the default.
const int64_t kKeyboardTypes[11] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10};

void SetTextInputTraits(KeyboardInput& input, const KeyboardShowParam& param, int64_t capitalization)
{
    input.keyboardType = param.keyboardType;
    input.autocorrectionType = param.autocorrectionType;
    input.secure = param.secure;
    input.appearance = param.appearance;
    input.autocapitalizationType = capitalization;
}

KeyboardRect Union(const KeyboardRect& a, const KeyboardRect& b)
{
    // An all-zero first rectangle means there is no area yet. Taking it into the union would
    // stretch the result to the origin, so the second is returned alone.
    if (a.width <= 0.0f && a.height <= 0.0f && a.x == 0.0f && a.y == 0.0f)
        return b;
    KeyboardRect r;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    r.width = std::max(a.x + a.width, b.x + b.width) - r.x;
    // The height runs from the smaller top to the larger bottom. A keyboard at y 264 with height
    // 216 and a toolbar at y 224 with height 40 give y 224 and height 480 - 224 = 256.
    r.height = std::max(a.y + a.height, b.y + b.height) - r.y;
    return r;
}
}

bool KeyboardTextContainsEmoji(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        // Each pass of the outer loop takes one base character and then the marks that follow it,
        // so that the sequence is tested as a unit. At least one unit is consumed each time, which
        // ends the loop.
        const size_t start = i;
        size_t units = 0;
        CodePointAt(text, i, units);
        i += units;
        while (i < text.size())
        {
            size_t next = 0;
            const uint32_t c = CodePointAt(text, i, next);
            if (!IsCombining(c))
                break;
            i += next;
            // A joiner takes the character after it into the sequence.
            if (c == 0x200D && i < text.size())
            {
                CodePointAt(text, i, next);
                i += next;
            }
        }
        if (IsEmojiSequence(text, start, i - start))
            return true;
    }
    return false;
}

int64_t KeyboardTypeFromEngineType(int32_t engineType)
{
    // The range test guards the table index; any type outside 0 to 10 opens the default keyboard.
    return engineType >= 0 && engineType <= 10 ? kKeyboardTypes[engineType] : 0;
}

// ---- The instance ----

void KeyboardDelegate::Initialize()
{
    // Instance() also makes the object on demand, so this has to run before the first use of it; a
    // later call only asserts and keeps the existing object and its state.
    if (s_Delegate.Get() != nullptr)
    {
        AssertString("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    s_Delegate.GetOrCreate();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    return s_Delegate.GetOrCreate();
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    // Gives null when no keyboard was made and does not make one, which lets queries and shell
    // events pass without side effects.
    return s_Delegate.Get();
}

void KeyboardDelegate::Destroy()
{
    s_Delegate.Destroy();
}

void KeyboardDelegate::StartReorientation()
{
    // The rotating flag makes SystemHideKeyboard return early, so a hide event in the middle of a
    // rotation does not drop the active state or the area. It is set only for an active keyboard,
    // and FinishReorientation clears it in every case.
    KeyboardDelegate* keyboard = Existing();
    if (keyboard != nullptr && keyboard->m_Active)
        keyboard->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (KeyboardDelegate* keyboard = Existing())
        keyboard->m_Rotating = false;
}

KeyboardDelegate::KeyboardDelegate()
{
    m_TextView.frame = KeyboardRect{0.0f, 480.0f, 480.0f, 30.0f};
    m_TextField.frame = KeyboardRect{0.0f, 0.0f, 120.0f, 30.0f};
    m_FieldToolbarFrame = KeyboardRect{0.0f, 160.0f, 320.0f, 40.0f};
}

// ---- Parameters, showing and hiding ----

bool KeyboardDelegate::IsEditViewVisible() const
{
    return m_Multiline ? !m_TextView.hidden : !m_FieldToolbarHidden;
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardShowParam& param)
{
    // A visible edit view cannot carry over to a request with other traits, so it is hidden first.
    // Text, placeholder and character limit are not compared, as they do not change the kind of
    // keyboard.
    if (IsEditViewVisible())
    {
        const KeyboardShowParam& cached = m_CachedParam;
        if (param.multiline != cached.multiline || param.secure != cached.secure || param.keyboardType != cached.keyboardType ||
            param.autocorrectionType != cached.autocorrectionType || param.appearance != cached.appearance)
            HideUIDelayed();
    }
    m_CachedParam = param;
    // This must come before m_Multiline takes its new value: hiding picks the view by that flag,
    // and after a switch from single-line to multi-line the old toolbar would stay up and its
    // field would keep the focus.
    if (m_Active)
        Hide();
    // Kept apart from the edited text, because GetText returns it again after a cancel.
    m_InitialText = ToUTF16(param.text);
    m_CharacterLimit = param.characterLimit;
    m_Multiline = param.multiline;
    const int64_t type = param.keyboardType;
    const int64_t capitalization = type == 3 || type == 7 || type == 10 ? 0 : 2;
    KeyboardInput& input = InputView();
    input.text = m_InitialText;
    input.selectionStart = input.text.size();
    input.selectionLength = 0;
    SetTextInputTraits(input, param, capitalization);
    if (!m_Multiline)
        input.placeholder = param.placeholder;
    // This only resets the flag; the views follow it when UpdateInputHidden next runs.
    ShouldHideInput(false);
    m_Status = kKeyboardVisible;
    // The keyboard counts as active and visible from here on, although the input view gets the
    // focus only in Show().
    m_Active = true;
}

void KeyboardDelegate::Show()
{
    KeyboardInput& input = InputView();
    // A view that already has the focus is left alone, so text input is not switched on twice and
    // a placed edit view is not hidden again.
    if (input.firstResponder)
        return;
    // The edit view stays hidden until a keyboard frame arrives, since only PositionInput knows
    // where it belongs and then reveals it through UpdateInputHidden.
    if (m_Multiline)
        m_TextView.hidden = true;
    else
        m_FieldToolbarHidden = true;
    input.firstResponder = true;
    ShellWindow::SetTextInputActive(true);
}

void KeyboardDelegate::Hide()
{
    // Nothing animates here, so the hiding that waits for the keyboard's animation runs at once.
    HideUIDelayed();
}

void KeyboardDelegate::HideUIDelayed()
{
    // Text input is switched off only if this view held the focus, so the flag has to be read
    // before it is cleared. Status, area and m_Active are left as they are; SystemHideKeyboard
    // deals with the last two.
    KeyboardInput& input = InputView();
    if (input.firstResponder)
        ShellWindow::SetTextInputActive(false);
    input.firstResponder = false;
    if (m_Multiline)
        m_TextView.hidden = true;
    else
        m_FieldToolbarHidden = true;
}

void KeyboardDelegate::SystemHideKeyboard()
{
    if (m_Rotating)
        return;
    // After Hide() the focus is gone and the keyboard becomes inactive. If the keyboard went away
    // while its view still has the focus, it stays active.
    m_Active = InputView().firstResponder;
    if (m_Multiline)
        m_TextView.hidden = true;
    else
        m_FieldToolbarHidden = true;
    m_Area = KeyboardRect();
}

void KeyboardDelegate::KeyboardDidShow(const KeyboardRect& frame)
{
    const ShellView& view = GetShellMainView();
    // The y passed on is worked out from the view's height and not taken from the frame, which
    // sets the keyboard against the bottom edge: a view 480 high and a keyboard 216 high give 264.
    PositionInput(frame, frame.x, view.height - frame.height);
    m_Active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const KeyboardRect& frame)
{
    m_Active = true;
    const ShellView& view = GetShellMainView();
    // A frame whose top is at or below the view's bottom edge is off the screen, so the change
    // counts as a hide. SystemHideKeyboard then replaces the active flag set above, except during
    // a rotation.
    if (frame.y >= view.originY + view.height)
        SystemHideKeyboard();
    else
        PositionInput(frame, frame.x, view.height - frame.height);
}

void KeyboardDelegate::KeyboardWillHide()
{
    SystemHideKeyboard();
}

void KeyboardDelegate::PositionInput(const KeyboardRect& keyboard, float x, float y)
{
    // The view has no safe-area insets of its own here.
    const float leftInset = 0.0f;
    const float rightInset = 0.0f;
    const float usableWidth = keyboard.width - leftInset - rightInset;
    if (m_Multiline)
    {
        // The edit view sits directly on top of the keyboard. With the keyboard at y 264 and a
        // screen of 300 DPI or less it is 100 high and starts at 164; above 300 DPI it is 75 high
        // and starts at 189.
        const float editHeight = ZelkoGetScreenDPI() > 300.0f ? 75.0f : 100.0f;
        m_TextView.frame = KeyboardRect{leftInset, y - editHeight, usableWidth, editHeight};
    }
    else
    {
        m_FieldToolbarFrame = KeyboardRect{0.0f, y - 40.0f, keyboard.width, 40.0f};
        // The field gives up a fixed 174 of the toolbar's width: a keyboard 320 wide leaves it
        // 146.
        m_TextField.frame.width = usableWidth - 174.0f;
    }
    m_Area = KeyboardRect{x, y, keyboard.width, keyboard.height};
    UpdateInputHidden();
}

void KeyboardDelegate::UpdateInputHidden()
{
    m_TextField.returnKeyType = m_InputHidden ? 9 : 0;
    if (m_Multiline)
        m_TextView.hidden = m_InputHidden;
    else
    {
        m_FieldToolbarHidden = m_InputHidden;
        m_TextField.hidden = m_InputHidden;
    }
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    // The keyboard-type instance variable is never assigned, so it reads as the default type 0,
    // which allows hiding.
    const int64_t keyboardType = 0;
    const bool allowed = keyboardType == 0 || keyboardType == 1 || keyboardType == 2 || keyboardType == 3 || keyboardType == 7 ||
                         keyboardType == 9 || keyboardType == 10;
    m_InputHidden = allowed ? hide : false;
}

KeyboardRect KeyboardDelegate::QueryArea() const
{
    // With the edit view hidden, only the keyboard itself covers the screen.
    if (!IsEditViewVisible())
        return m_Area;
    return Union(m_Area, m_Multiline ? m_TextView.frame : m_FieldToolbarFrame);
}

// ---- Text and selection ----

void KeyboardDelegate::QuerySelection(size_t& location, size_t& length) const
{
    const KeyboardInput& input = GetInputView();
    location = input.selectionStart;
    length = input.selectionLength;
}

void KeyboardDelegate::AssignSelection(size_t location, size_t length)
{
    KeyboardInput& input = InputView();
    // The location is clamped first, so the subtraction below cannot wrap. In a text of 5 units,
    // location 3 with length 10 becomes 3 and 2, and location 9 becomes 5 and 0.
    location = std::min(location, input.text.size());
    input.selectionStart = location;
    input.selectionLength = std::min(length, input.text.size() - location);
}

core::string KeyboardDelegate::GetText() const
{
    // A cancel leaves the edited text in the view and only changes which text is reported.
    return ToUTF8(m_Status == kKeyboardCanceled ? m_InitialText : GetInputView().text);
}

void KeyboardDelegate::SetText(const core::string& text)
{
    // Text set by the program replaces everything and passes neither the character limit nor the
    // emoji check; the caret goes to its end.
    KeyboardInput& input = InputView();
    input.text = ToUTF16(text);
    input.selectionStart = input.text.size();
    input.selectionLength = 0;
}

void KeyboardDelegate::ApplyEdit(size_t location, size_t length, const std::u16string& replacement)
{
    KeyboardInput& input = InputView();
    // The range is not checked here, and replace throws for a location past the end.
    // ShouldChangeText checks it before either route to this call.
    input.text.replace(location, length, replacement);
    input.selectionStart = location + replacement.size();
    input.selectionLength = 0;
}

// Returns true when the caller should make the edit itself, and false when the replacement was too
// long and its fitting part has already been applied here.
bool KeyboardDelegate::CurrentTextShouldChange(size_t location, size_t length, const std::u16string& replacement)
{
    const KeyboardInput& input = GetInputView();
    const long long current = (long long)input.text.size();
    const long long newLength = current + (long long)replacement.size() - (long long)length;
    // A limit of 0 means no limit. An edit that does not lengthen the text is let through even
    // when the text is already over the limit, so deleting always works.
    if (m_CharacterLimit == 0 || newLength <= m_CharacterLimit || newLength <= current)
        return true;
    // The replaced range frees its own length. With a limit of 5, a text of 4 units and nothing
    // selected, inserting 3 units has room for 0 + 5 - 4 = 1, so only the first is kept.
    const long long room = (long long)length + m_CharacterLimit - current;
    size_t keep = room > 0 ? std::min(size_t(room), replacement.size()) : 0;
    // A cut between the two units of a pair would leave half a character behind.
    if (keep > 0 && IsHighSurrogate(replacement[keep - 1]))
        --keep;
    ApplyEdit(location, length, replacement.substr(0, keep));
    return false;
}

bool KeyboardDelegate::ShouldChangeText(size_t location, size_t length, const std::u16string& replacement)
{
    const size_t current = GetInputView().text.size();
    // Comparing the length with what remains after the location avoids a sum that could overflow;
    // the first test ensures that the subtraction does not wrap.
    if (location > current || length > current - location)
        return false;
    // False must stop the caller as well: the shortened edit is already in the text, and applying
    // the full one would add it twice.
    if (!CurrentTextShouldChange(location, length, replacement))
        return false;
    return !KeyboardTextContainsEmoji(replacement);
}

void KeyboardDelegate::InsertText(const core::string& utf8)
{
    const KeyboardInput& input = GetInputView();
    if (!input.firstResponder)
        return;
    const std::u16string replacement = ToUTF16(utf8);
    const size_t location = input.selectionStart;
    const size_t length = input.selectionLength;
    if (ShouldChangeText(location, length, replacement))
        ApplyEdit(location, length, replacement);
}

void KeyboardDelegate::DeleteBackward()
{
    const KeyboardInput& input = GetInputView();
    if (!input.firstResponder)
        return;
    size_t location = input.selectionStart;
    size_t length = input.selectionLength;
    if (length == 0)
    {
        if (location == 0)
            return;
        // A surrogate pair is removed whole. With the letter a and one emoji, 3 units in all, and
        // the caret at 3, the length is 2 and the location becomes 1, which leaves the a.
        length = location >= 2 && IsLowSurrogate(input.text[location - 1]) && IsHighSurrogate(input.text[location - 2]) ? 2 : 1;
        location -= length;
    }
    if (ShouldChangeText(location, length, std::u16string()))
        ApplyEdit(location, length, std::u16string());
}

// ---- Completion ----

void KeyboardDelegate::TextInputDone()
{
    // Only a visible keyboard becomes done, so an earlier cancel or loss of focus keeps its
    // status.
    if (m_Status == kKeyboardVisible)
        m_Status = kKeyboardDone;
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    // Unlike the other two endings, a cancel replaces any status, and from then on GetText reports
    // the initial text.
    m_Status = kKeyboardCanceled;
    Hide();
}

void KeyboardDelegate::TextInputLostFocus()
{
    // Losing the focus after done or cancel must not hide how the input ended, so the status
    // changes only while it is still visible.
    if (m_Status == kKeyboardVisible)
        m_Status = kKeyboardLostFocus;
    Hide();
}

// ---- Shell functions ----

void ZelkoKeyboardShow(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                       const core::string& text, const core::string& placeholder, int32_t characterLimit)
{
    // The request keeps the engine's own values for ZelkoKeyboardGetParams, while the parameters
    // below carry the platform's. Engine type 8 stays 8 here but becomes keyboard type 0 below.
    KeyboardParams& request = s_Request.GetOrCreate();
    request.type = type;
    request.autocorrection = autocorrection;
    request.multiline = multiline;
    request.secure = secure;
    request.alert = alert;
    request.characterLimit = characterLimit;
    request.placeholder = placeholder;

    KeyboardShowParam param;
    param.text = text;
    param.placeholder = placeholder;
    param.keyboardType = KeyboardTypeFromEngineType(type);
    param.autocorrectionType = autocorrection ? 0 : 1;
    param.appearance = alert ? 1 : 0;
    param.multiline = multiline;
    param.secure = secure;
    param.characterLimit = characterLimit;
    // This prepares the keyboard and makes the object if needed; the focus comes only with
    // ZelkoKeyboardMakeVisible.
    KeyboardDelegate::Instance().SetKeyboardParams(param);
}

void ZelkoKeyboardMakeVisible()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Show();
}

void ZelkoKeyboardLostFocus()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->TextInputLostFocus();
}

core::string ZelkoKeyboardGetText()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr ? keyboard->GetText() : core::string();
}

int32_t ZelkoKeyboardStatus()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    // Without a keyboard object the status is canceled, so a caller that polls it does not wait
    // for input that cannot come.
    return keyboard != nullptr ? keyboard->GetStatus() : kKeyboardCanceled;
}

void ZelkoKeyboardTypeText(const char* text, int key)
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard == nullptr || !keyboard->GetInputView().firstResponder)
        return;
    // Text takes precedence over the key, which is looked at only when the text is null.
    if (text != nullptr)
    {
        keyboard->InsertText(core::string(text));
        return;
    }
    switch (key)
    {
        case kShellTextKeyReturn:
            keyboard->TextInputDone();
            break;
        case kShellTextKeyEscape:
            keyboard->TextInputCancel();
            break;
        case kShellTextKeyBackspace:
            keyboard->DeleteBackward();
            break;
        default:
            break;
    }
}

bool ZelkoKeyboardIsShown()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->IsActive();
}

const KeyboardParams& ZelkoKeyboardGetParams()
{
    // Before any show request this makes one with default values. The reference is good only until
    // ZelkoKeyboardReset destroys the request.
    return s_Request.GetOrCreate();
}

void ZelkoKeyboardSetText(const core::string& text)
{
    // Makes the keyboard object if there is none, unlike the query functions above.
    KeyboardDelegate::Instance().SetText(text);
}

void ZelkoKeyboardReset()
{
    // Both objects go together, so no old request outlives its keyboard; the next show request
    // makes them anew.
    KeyboardDelegate::Destroy();
    s_Request.Destroy();
}
