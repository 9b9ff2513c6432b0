/*
 * Keeps the input state and turns it into virtual axis values and GUI events. Setters record key
 * and joystick changes as they arrive; UpdateInput then merges the joysticks and advances the
 * axes, and EndInputFrame drops what belongs to one frame, so it has to run after the readers.
 * Axis buttons are held as key codes but serialized as names, through a two-way key table built on
 * demand. Touches feed the same key bits and mouse fields and also queue GUI events. The touch
 * history and the key tables are file-level state, not members.
 */
#include "Runtime/Input/InputManager.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Interfaces/DeviceNameRegistry.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/BitSetWords.h"
#include "Runtime/Utilities/HashFunctions.h"

RTTI InputManager::s_TypeRecord;

namespace
{
// ---- Key names ----

constexpr int kKeyNameLength = 24;
// Indexed by key code; an empty entry means the code has no name. The storage is static, so
// pointers handed out by KeyNameForCode stay valid.
char s_KeyNames[kKeyCodeCount][kKeyNameLength];
bool s_KeyNamesFilled = false;

typedef StlAllocator<std::pair<const core::string, int>, kMemInputId> KeyMapAllocator;
typedef std::map<core::string, int, std::less<core::string>, KeyMapAllocator> KeyNameMap;
// Inverse of the name table, null until InitializeClass first runs.
KeyNameMap* s_KeyNameToCode = nullptr;

void SetKeyName(int code, const char* name)
{
    // Every built-in name fits; a longer one would be a table fault, never a cut-off name.
    const size_t length = strnlen(name, kKeyNameLength);
    // strnlen stops at 24, and that result means no terminator was found in range. The longest
    // name that fits has 23 characters.
    AssertMsg(length < size_t(kKeyNameLength), "Key name longer than the key name table holds");
    if (length >= size_t(kKeyNameLength))
        return;
    memcpy(s_KeyNames[code], name, length + 1);
}

// Fills the table once, on the first lookup in either direction. The code ranges below do not
// overlap and no name repeats, so the inverse map loses nothing.
void FillKeyNames()
{
    if (s_KeyNamesFilled)
        return;
    memset(s_KeyNames, 0, sizeof(s_KeyNames));
    const struct { int code; const char* name; } kNamed[] = {
        {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"}, {32, "space"},
        {127, "delete"},
    };
    for (const auto& entry : kNamed)
        SetKeyName(entry.code, entry.name);
    for (int code = 33; code <= 122; ++code)
    {
        // Single-character names, where the name is the character itself: code 97 is "a". Codes 37
        // and 65 to 90, the percent sign and the capital letters, stay unnamed, so letter keys are
        // known only by their lower-case form.
        bool ascii = (code >= 33 && code <= 36) || (code >= 38 && code <= 64) || code >= 91;
        if (ascii)
        {
            char text[2] = {char(code), 0};
            SetKeyName(code, text);
        }
    }
    // Room for any int the formats below take, so formatting never truncates; every name made
    // here is shorter than kKeyNameLength.
    char text[48];
    for (int i = 0; i < 96; ++i)
    {
        snprintf(text, sizeof(text), "world %d", i);
        SetKeyName(160 + i, text);
    }
    for (int i = 0; i < 10; ++i)
    {
        snprintf(text, sizeof(text), "[%d]", i);
        SetKeyName(256 + i, text);
    }
    const char* const kKeypadAndNavigation[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals", "up", "down", "right",
                                                "left", "insert", "home", "end", "page up", "page down"};
    for (int i = 0; i < 16; ++i)
        SetKeyName(266 + i, kKeypadAndNavigation[i]);
    // Counting from 1 puts "f1" on 282, right after "page down" on 281, and "f15" on 296.
    for (int i = 1; i <= 15; ++i)
    {
        snprintf(text, sizeof(text), "f%d", i);
        SetKeyName(281 + i, text);
    }
    const char* const kModifiers[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                                      "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                                      "right super", "alt gr", "compose", "help", "print screen", "sys req", "break",
                                      "menu", "power", "euro", "undo"};
    // Fills 300 to 322, ending just below the first mouse button at 323.
    for (int i = 0; i < 23; ++i)
        SetKeyName(300 + i, kModifiers[i]);
    for (int i = 0; i < 7; ++i)
    {
        snprintf(text, sizeof(text), "mouse %d", i);
        SetKeyName(kMouseButtonKeyCode + i, text);
    }
    for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
    {
        snprintf(text, sizeof(text), "joystick button %d", button);
        SetKeyName(kJoystickButtonKeyCode + button, text);
        // Numbers start at 1 because block 0 is the any-joystick block written just above. The
        // last entry, joystick 16 button 19, lands on 330 + 320 + 19 = 669, the end of the table.
        for (int joystick = 1; joystick <= kMaxJoysticks; ++joystick)
        {
            snprintf(text, sizeof(text), "joystick %d button %d", joystick, button);
            SetKeyName(JoystickButtonKeyCode(joystick, button), text);
        }
    }
    s_KeyNamesFilled = true;
}

// The joystick-name registry the input side forwards to.
LazyStaticObject<DeviceNameRegistry> s_JoystickNames(kMemInput, "", "", false);

// ---- Touch-to-mouse state kept between frames ----
int s_PreviousActiveTouchCount = 0;
// Pointer position from the last call that had touches; the next movement is measured from here.
float s_LastSimulatedPosition[2] = {0, 0};
// Covers two buttons because only the first two simulated buttons produce GUI events.
bool s_SimulatedButtonWasPressed[2] = {false, false};

// A finite coordinate far outside the screen, for pointer positions that should lie over no
// control.
constexpr float kFarAway = 3.4028235e38f;

// Guards the bit sets and the name table against out-of-range access. Zero passes, and it is also
// the value of an axis button that is not assigned.
bool IsValidKeyCode(int code)
{
    return code >= 0 && code < kKeyCodeCount;
}

// ---- Default axes ----
struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int axis;
    int joyNum;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// Several names appear twice, once for keys and once for a joystick. FindAxis returns the first
// match, so "Horizontal" yields the key row; code that wants both has to walk the axes.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 0, 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Vertical", 0, "up", "down", "w", "s", 0, 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", 0, "space", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse Y", 1, "", "", "", "", 1, 0, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0, 0.0f, 0.0f, 0.1f, false, false},
    {"Horizontal", 2, "", "", "", "", 0, 0, 0.0f, 0.19f, 1.0f, false, false},
    {"Vertical", 2, "", "", "", "", 1, 0, 0.0f, 0.19f, 1.0f, false, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", 0, "joystick button 3", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Submit", 0, "return", "", "joystick button 0", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Submit", 0, "enter", "", "space", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
};
// With 18 rows, kFirstSubmitRow is 15. New rows belong before the Submit rows, or the upgrade in
// InputManager::Transfer would append the wrong ones.
constexpr int kDefaultAxisCount = int(sizeof(kDefaultAxes) / sizeof(kDefaultAxes[0]));
// The two "Submit" rows and the "Cancel" row, last in the table.
constexpr int kFirstSubmitRow = kDefaultAxisCount - 3;

int KeyCodeForText(const char* name)
{
    return KeyCodeForName(core::string(name, kMemTempAlloc));
}
}

// ---- Key table ----

int KeyCodeForName(const core::string& name)
{
    if (name.empty())
        return 0;
    // A lookup may come before class initialization, so the map is built here if needed.
    if (s_KeyNameToCode == nullptr)
        InputManager::InitializeClass();
    KeyNameMap::const_iterator it = s_KeyNameToCode->find(name);
    return it != s_KeyNameToCode->end() ? it->second : 0;
}

const char* KeyNameForCode(int code)
{
    if (!IsValidKeyCode(code))
        return "";
    FillKeyNames();
    return s_KeyNames[code];
}

// Joystick 0 selects the any-joystick block: its button 3 is 333, while joystick 2 button 3 is 330
// + 40 + 3 = 373.
int JoystickButtonKeyCode(int joystick, int button)
{
    if (button < 0 || button >= kJoystickButtonsPerJoystick || joystick < 0 || joystick > kMaxJoysticks)
        return 0;
    return kJoystickButtonKeyCode + kJoystickButtonsPerJoystick * joystick + button;
}

// Runs as the class's initialize callback and also from KeyCodeForName, whichever comes first; a
// call that finds the map returns at once.
void InputManager::InitializeClass()
{
    if (s_KeyNameToCode != nullptr)
        return;
    FillKeyNames();
    s_KeyNameToCode = ZELKO_NEW(KeyNameMap, kMemInput)();
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (s_KeyNames[code][0] != 0)
            (*s_KeyNameToCode)[core::string(s_KeyNames[code], kMemInput)] = code;
}

// Frees only the map. The name table is static and stays filled, so KeyNameForCode does not depend
// on this step.
void InputManager::CleanupClass()
{
    ZELKO_DELETE(s_KeyNameToCode, kMemInput);
}

// ---- Axes ----

InputAxis::InputAxis()
    : nameHash(HashFNV1a32("")), positiveButton(0), negativeButton(0), altPositiveButton(0), altNegativeButton(0),
      joyNum(0), type(kKeyOrMouseButton), value(0), rawValue(0), axis(0), gravity(0), dead(0.001f), sensitivity(0.1f),
      snap(false), invert(false)
{
}

InputAxis::InputAxis(const char* name) : InputAxis()
{
    SetName(name);
}

// Hashes again on each call because m_Name is public and may have been assigned directly.
// GetNameHash returns the stored value without this refresh.
const core::string& InputAxis::GetName()
{
    nameHash = HashFNV1a32(m_Name.c_str());
    return m_Name;
}

void InputAxis::SetName(const char* name)
{
    m_Name.assign(name != nullptr ? name : "");
    nameHash = HashFNV1a32(m_Name.c_str());
}

// Buttons travel as key names, not codes, and a name that is not in the table reads back as 0. The
// smoothed and raw values are runtime state and are left out. Field order and Align calls shape
// the binary layout, so changing either affects data already written.
template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Align();
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    transfer.Align();
    int32_t* const buttons[] = {&negativeButton, &positiveButton, &altNegativeButton, &altPositiveButton};
    const char* const buttonFields[] = {"negativeButton", "positiveButton", "altNegativeButton", "altPositiveButton"};
    for (int i = 0; i < 4; ++i)
    {
        // Starting from the current code's name lets one path serve both directions: writing sends
        // this text, and reading replaces it before it is turned back into a code.
        core::string name(KeyNameForCode(*buttons[i]), kMemTempAlloc);
        transfer.Transfer(name, buttonFields[i]);
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            *buttons[i] = KeyCodeForName(name);
    }
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    // The hash is not part of the data, so it is derived from the name just read.
    if constexpr (TransferFunction::kIsReading)
        nameHash = HashFNV1a32(m_Name.c_str());
}

// ---- Manager ----

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Axes(kMemDynamicArray), m_MouseDelta{0, 0, 0, 0}, m_MousePosition{0, 0},
      m_CompositionString(kMemString), m_CompositionCursorPos{0, 0}, m_TextFieldInput(false), m_QuitAndExit(false),
      m_QuitStopFrames(false), m_SimulateMouseWithTouches(true)
{
    ClearBits(m_KeysHeld, kKeyCodeCount);
    ClearBits(m_KeysDownThisFrame, kKeyCodeCount);
    ClearBits(m_KeysUpThisFrame, kKeyCodeCount);
    memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    // This looks up key names, so it builds the key map if class initialization has not done so
    // yet.
    AddDefaultAxes(0, kDefaultAxisCount);
}

// Appends the table rows from firstRow up to, but not including, lastRow. It does not clear the
// array, so a caller that wants a fresh set empties m_Axes first, as Reset does.
void InputManager::AddDefaultAxes(int firstRow, int lastRow)
{
    for (int row = firstRow; row < lastRow; ++row)
    {
        const DefaultAxis& d = kDefaultAxes[row];
        InputAxis axis(d.name);
        axis.type = d.type;
        axis.positiveButton = KeyCodeForText(d.positive);
        axis.negativeButton = KeyCodeForText(d.negative);
        axis.altPositiveButton = KeyCodeForText(d.altPositive);
        axis.altNegativeButton = KeyCodeForText(d.altNegative);
        axis.axis = d.axis;
        axis.joyNum = d.joyNum;
        axis.gravity = d.gravity;
        axis.dead = d.dead;
        axis.sensitivity = d.sensitivity;
        axis.snap = d.snap;
        axis.invert = d.invert;
        m_Axes.push_back(axis);
    }
}

void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes(0, kDefaultAxisCount);
}

// Forgets held keys as well, so a key that is still down counts as a new press at the next
// SetKeyState.
void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInputState();
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
    // Data of version 1 gets the two Submit rows and the Cancel row. This follows the array's
    // transfer so that the rows land behind the stored axes.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
            AddDefaultAxes(kFirstSubmitRow, kDefaultAxisCount);
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(InputManager)

void InputManager::SetKeyState(int code, bool pressed)
{
    if (!IsValidKeyCode(code))
        return;
    // Read before the bit changes, because only a real change marks the frame sets: repeated
    // presses of a held key add no second down. A press and release within one frame leave both
    // the down and up bits set and the held bit clear.
    bool held = IsBitSet(m_KeysHeld, uint32_t(code));
    if (pressed)
    {
        if (!held)
            SetBit(m_KeysDownThisFrame, uint32_t(code));
        SetBit(m_KeysHeld, uint32_t(code));
    }
    else
    {
        if (held)
            SetBit(m_KeysUpThisFrame, uint32_t(code));
        ResetBit(m_KeysHeld, uint32_t(code));
    }
}

// Row 0 is recomputed by UpdateInput, so only rows 1 to 16 keep what is written here. Indexes out
// of range are ignored.
void InputManager::SetJoystickAxis(int row, int axis, float value)
{
    if (row >= 0 && row < kJoystickRows && axis >= 0 && axis < kJoystickAxisCount)
        m_JoystickAxes[row][axis] = value;
}

float InputManager::GetJoystickAxis(int row, int axis) const
{
    if (row >= 0 && row < kJoystickRows && axis >= 0 && axis < kJoystickAxisCount)
        return m_JoystickAxes[row][axis];
    return 0.0f;
}

// The down bit counts as held too, so a key pressed and released before the next update still
// moves its axis for one frame.
bool InputManager::IsKeyHeld(int code) const
{
    return IsValidKeyCode(code) && (IsBitSet(m_KeysHeld, uint32_t(code)) || IsBitSet(m_KeysDownThisFrame, uint32_t(code)));
}

bool InputManager::IsKeyDownThisFrame(int code) const
{
    return IsValidKeyCode(code) && IsBitSet(m_KeysDownThisFrame, uint32_t(code));
}

bool InputManager::IsKeyUpThisFrame(int code) const
{
    return IsValidKeyCode(code) && IsBitSet(m_KeysUpThisFrame, uint32_t(code));
}

InputAxis* InputManager::FindAxis(const char* name)
{
    for (InputAxis& axis : m_Axes)
        if (strcmp(axis.m_Name.c_str(), name) == 0)
            return &axis;
    return nullptr;
}

// Belongs after the frame's input has been set and before EndInputFrame, which clears the down
// bits and mouse movement that the axes read.
void InputManager::UpdateInput()
{
    // Row 0 takes, for each axis, the value of greatest magnitude among the joystick rows with its
    // sign: 0.3 and -0.8 give -0.8. On a tie the lower row wins. A virtual axis with joyNum 0
    // reads this row.
    float* combined = m_JoystickAxes[0];
    for (int a = 0; a < kJoystickAxisCount; ++a)
        combined[a] = 0.0f;
    for (int row = 1; row < kJoystickRows; ++row)
        for (int a = 0; a < kJoystickAxisCount; ++a)
            if (std::fabs(m_JoystickAxes[row][a]) > std::fabs(combined[a]))
                combined[a] = m_JoystickAxes[row][a];

    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager key axes do not ramp, while mouse and joystick axes still follow
    // their input because they use no time.
    float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        UpdateAxis(axis, deltaTime);
}

void InputManager::UpdateAxis(InputAxis& axis, float deltaTime)
{
    // The stored value carries the inversion applied at the end of the last update. It is undone
    // here so that the ramp below works in the uninverted direction.
    if (axis.invert)
        axis.value = -axis.value;
    switch (axis.type)
    {
    case InputAxis::kKeyOrMouseButton:
    {
        bool positive = IsKeyHeld(axis.positiveButton) || IsKeyHeld(axis.altPositiveButton);
        bool negative = IsKeyHeld(axis.negativeButton) || IsKeyHeld(axis.altNegativeButton);
        axis.rawValue = 0.0f;
        // Opposite keys cancel: the raw value is 0, while the smoothed value stays where it was.
        if (positive && negative)
            break;
        if (positive)
        {
            // Snap spends this update on the jump to 0, and the climb starts with the next one.
            // Without snap, -0.5 with sensitivity and gravity 3 and a 0.02 s frame rises to -0.44,
            // and gravity then adds another 0.06 for -0.38.
            if (axis.snap && axis.value < 0.0f)
                axis.value = 0.0f;
            else
            {
                axis.value += deltaTime * axis.sensitivity;
                if (axis.value < 0.0f)
                    axis.value += deltaTime * axis.gravity;
            }
            // At sensitivity 3 and 0.02 s per frame the value grows by 0.06 and reaches 1 on the
            // 17th frame. The button rows with sensitivity 1000 get there in one, since 20 is cut
            // to 1.
            axis.value = std::min(axis.value, 1.0f);
            axis.rawValue = 1.0f;
        }
        else if (negative)
        {
            if (axis.snap && axis.value > 0.0f)
                axis.value = 0.0f;
            else
            {
                axis.value -= deltaTime * axis.sensitivity;
                if (axis.value > 0.0f)
                    axis.value -= deltaTime * axis.gravity;
            }
            axis.value = std::max(axis.value, -1.0f);
            axis.rawValue = -1.0f;
        }
        else if (axis.gravity != 0.0f)
        {
            // With no key held the value returns by gravity and stops at exactly 0 instead of
            // swinging past it: 0.04 with a step of 0.06 becomes 0. Zero gravity skips this and
            // keeps the value.
            float step = deltaTime * axis.gravity;
            if (axis.value > 0.0f)
                axis.value = std::max(axis.value - step, 0.0f);
            else if (axis.value < 0.0f)
                axis.value = std::min(axis.value + step, 0.0f);
        }
        break;
    }
    case InputAxis::kMouseMovement:
    {
        // Axis numbers do not match the array order: 3 reads element 2, while 2, used by the
        // scroll wheel row, reads element 3, as does any other number.
        float v = axis.axis == 0 ? m_MouseDelta[0] : axis.axis == 1 ? m_MouseDelta[1] : axis.axis == 3 ? m_MouseDelta[2] : m_MouseDelta[3];
        axis.rawValue = v;
        axis.value = v * axis.sensitivity;
        break;
    }
    case InputAxis::kJoystickAxis:
    {
        float c = GetJoystickAxis(axis.joyNum, axis.axis);
        axis.rawValue = c;
        // Sensitivity applies first, so the limits and the dead zone act on the scaled value.
        // Beyond the dead zone the rest is stretched to start at 0, which avoids a jump at its
        // edge: 0.5 with dead 0.19 gives 0.31 / 0.81, about 0.38.
        float d = c * axis.sensitivity;
        if (d > 1.0f)
            axis.value = 1.0f;
        else if (d < -1.0f)
            axis.value = -1.0f;
        else if (-axis.dead < d && d < axis.dead)
            axis.value = 0.0f;
        else
            axis.value = std::copysign((std::fabs(d) - axis.dead) / (1.0f - axis.dead), d);
        break;
    }
    default:
        break;
    }
    if (axis.invert)
    {
        axis.value = -axis.value;
        axis.rawValue = -axis.rawValue;
    }
}

// Held keys, joystick values and the mouse position carry over to the next frame; only the changes
// and the movement end here.
void InputManager::EndInputFrame()
{
    ClearBits(m_KeysDownThisFrame, kKeyCodeCount);
    ClearBits(m_KeysUpThisFrame, kKeyCodeCount);
    for (float& d : m_MouseDelta)
        d = 0.0f;
}

// Goes further than EndInputFrame by dropping held keys, joystick values and axis values. The
// mouse position and the touch history kept at file level stay as they are.
void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    ClearBits(m_KeysHeld, kKeyCodeCount);
    ClearBits(m_KeysDownThisFrame, kKeyCodeCount);
    ClearBits(m_KeysUpThisFrame, kKeyCodeCount);
    memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    for (float& d : m_MouseDelta)
        d = 0.0f;
}

// Presents touches as a mouse. The number of active touches picks the buttons, so two touches hold
// mouse 0 and mouse 1 together, and the touch positions give the pointer. A drag is queued ahead
// of any button change from the same call.
void InputManager::SimulateMouseWithTouches(int displayIndex)
{
    const int active = GetActiveTouchCount();
    bool pressed[3];
    for (int i = 0; i < 3; ++i)
    {
        pressed[i] = i < active;
        // Only buttons that touches hold now or held in the last call are written, so a button set
        // from elsewhere is left alone when there are no touches. The setting gates just these key
        // bits; position and events follow either way.
        if (m_SimulateMouseWithTouches && (pressed[i] || i < s_PreviousActiveTouchCount))
            SetKeyState(kMouseButtonKeyCode + i, pressed[i]);
    }
    s_PreviousActiveTouchCount = active;

    const int touchCount = int(GetTouchCount());
    float sum[2] = {0, 0};
    for (int i = 0; i < touchCount; ++i)
    {
        Touch touch;
        if (!GetTouch(unsigned(i), &touch) || touch.type == kIndirectTouchType)
            continue;
        if (touch.phase == kTouchCanceled)
        {
            // One cancelled touch discards the sum and sends the pointer far away. Leaving the
            // loop keeps later touches from being added.
            sum[0] = sum[1] = kFarAway;
            break;
        }
        sum[0] += touch.position[0];
        sum[1] += touch.position[1];
    }
    if (touchCount > 0)
    {
        float p[2] = {sum[0] / float(touchCount), sum[1] / float(touchCount)};
        m_MousePosition[0] = p[0];
        m_MousePosition[1] = p[1];
        m_MouseDelta[0] = p[0] - s_LastSimulatedPosition[0];
        m_MouseDelta[1] = p[1] - s_LastSimulatedPosition[1];
        m_MouseDelta[2] = m_MouseDelta[3] = 0.0f;
        s_LastSimulatedPosition[0] = p[0];
        s_LastSimulatedPosition[1] = p[1];
    }

    InputEvent event(displayIndex);
    event.mousePosition[0] = m_MousePosition[0];
    // The vertical axis is flipped for the GUI: with a screen height of 1000, a y of 300 becomes
    // 700.
    event.mousePosition[1] = float(ScreenManager::Instance().GetHeight()) - m_MousePosition[1];
    event.delta[0] = m_MouseDelta[0];
    event.delta[1] = m_MouseDelta[1];
    event.pressure = 1.0f;
    // Ends up as the highest tap count among the active touches, and never below 1.
    int clickCount = 1;
    for (int i = 0; i < active && i < touchCount; ++i)
    {
        Touch touch;
        if (GetTouch(unsigned(i), &touch) && touch.tapCount > clickCount)
            clickCount = touch.tapCount;
    }
    event.clickCount = clickCount;

    GUIEventManager& events = GetGUIEventManager();
    float lengthSquared = 0.0f;
    for (float d : m_MouseDelta)
        lengthSquared += d * d;
    // This is the squared length, so movement counts once it exceeds 0.001 units.
    if (lengthSquared > 0.000001f)
    {
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        bool queue = false;
        // A drag needs the button down in both this call and the last, so the call that starts a
        // press queues no drag for it. A plain move is not queued at all, and with both buttons
        // held a single event goes out, for button 1.
        if (pressed[0] && s_SimulatedButtonWasPressed[0])
        {
            event.type = InputEvent::kMouseDrag;
            queue = true;
        }
        if (pressed[1] && s_SimulatedButtonWasPressed[1])
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
            queue = true;
        }
        if (queue)
            events.QueueEvent(event);
    }
    // Presses and releases come from comparing with the last call. The third button changes only
    // its key bit and queues nothing.
    for (int button = 0; button < 2; ++button)
    {
        if (pressed[button] == s_SimulatedButtonWasPressed[button])
            continue;
        event.type = pressed[button] ? InputEvent::kMouseDown : InputEvent::kMouseUp;
        event.button = button;
        events.QueueEvent(event);
        if (!pressed[button])
        {
            // The real mouse-up is followed by a second one far away, so the last position queued
            // for the release lies off the screen.
            InputEvent release(displayIndex);
            release.type = InputEvent::kMouseUp;
            release.mousePosition[0] = release.mousePosition[1] = kFarAway;
            events.QueueEvent(release);
        }
        // Updated only now because the drag test above needs the state of the previous call.
        s_SimulatedButtonWasPressed[button] = pressed[button];
    }
}

int InputManager::GetJoystickIndexByName(const char* name)
{
    return s_JoystickNames.GetOrCreate().FindOrAdd(name);
}

void InputManager::SetJoystickConnected(const char* name, int32_t connected)
{
    s_JoystickNames.GetOrCreate().SetValue(name, connected);
}

void InputManager::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &InputManager::InitializeClass;
    callbacks.cleanup = &InputManager::CleanupClass;
    RegisterObjectClassOf<InputManager>("InputManager", "", "Core", 13, kClassFlagNone, callbacks);
}

int32_t GetJoystickRowForName(const char* name)
{
    DeviceNameRegistry& registry = s_JoystickNames.GetOrCreate();
    // The name is entered in the registry even when it turns out below to be a connected
    // controller. The early return also keeps a null name away from strcmp.
    const int32_t entry = registry.FindOrAdd(name);
    if (entry < 0)
        return -1;
    // The platform's own controllers hold the first rows.
    const dynamic_array<core::string>& connected = registry.GetConnectedNames();
    for (size_t i = 0; i < connected.size(); ++i)
        if (strcmp(connected[i].c_str(), name) == 0)
            return int32_t(i);
    // Registry entries are numbered behind the connected controllers: with two connected, entry 3
    // becomes 5. The result shifts when the connected count changes, so look it up again instead
    // of storing it.
    return int32_t(connected.size()) + entry;
}

// Dereferences the pointer directly, so the manager must already be in its slot. Use
// GetInputManagerPtr and test the result where it may be absent.
InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}

InputManager* GetInputManagerPtr()
{
    return dynamic_pptr_cast<InputManager>(GetManagerFromTable(kInputManagerSlot));
}
