#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Key codes 0 to 669: keyboard keys, mouse buttons 0-6 at 323-329, "joystick button M" (any
// joystick) at 330 + M and "joystick N button M" at 330 + 20 N + M.
constexpr int kKeyCodeCount = 670;
constexpr int kMouseButtonKeyCode = 323;
constexpr int kJoystickButtonKeyCode = 330;
constexpr int kJoystickButtonsPerJoystick = 20;
constexpr int kMaxJoysticks = 16;
constexpr int kJoystickAxisCount = 28;

// The key code of a table name; 0 for the empty string and names not in the table.
int KeyCodeForName(const core::string& name);
// The table name of a code; empty for codes outside 0-669 and unnamed codes.
const char* KeyNameForCode(int code);
// 0 when the button is outside 0-19 or the joystick outside 0-16.
int JoystickButtonKeyCode(int joystick, int button);

// One virtual axis. The name's hash follows the name.
struct InputAxis
{
    enum AxisType
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2
    };

    InputAxis();
    explicit InputAxis(const char* name);

    const core::string& GetName();
    void SetName(const char* name);
    uint32_t GetNameHash() const { return nameHash; }

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string m_Name;
    uint32_t nameHash;
    core::string descriptiveName;
    core::string descriptiveNegativeName;
    int32_t positiveButton;
    int32_t negativeButton;
    int32_t altPositiveButton;
    int32_t altNegativeButton;
    int32_t joyNum;
    int32_t type;
    float value;
    float rawValue;
    int32_t axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// The legacy input state of the player (manager-table slot 1): keys, mouse and joystick buttons
// held and changed this frame, mouse position and movement, joystick axes, the virtual axes with
// their per-frame values, text-input state and the quit request. The shell feeds it before the
// player loop and the loop updates it; main thread only.
class InputManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int kKeyWordCount = (kKeyCodeCount + 31) / 32;
    static constexpr int kJoystickRows = kMaxJoysticks + 1;

    InputManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;

    void SetKeyState(int code, bool pressed);
    void SetJoystickAxis(int row, int axis, float value);
    float GetJoystickAxis(int row, int axis) const;
    bool IsKeyHeld(int code) const;
    bool IsKeyDownThisFrame(int code) const;
    bool IsKeyUpThisFrame(int code) const;

    void UpdateInput();
    void EndInputFrame();
    void ResetInputState();
    void SimulateMouseWithTouches(int displayIndex);

    // The first axis of that name, or null.
    InputAxis* FindAxis(const char* name);
    dynamic_array<InputAxis>& GetAxes() { return m_Axes; }

    static int GetJoystickIndexByName(const char* name);
    static void SetJoystickConnected(const char* name, int32_t connected);

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    dynamic_array<InputAxis> m_Axes;
    uint32_t m_KeysHeld[kKeyWordCount];
    uint32_t m_KeysDownThisFrame[kKeyWordCount];
    uint32_t m_KeysUpThisFrame[kKeyWordCount];
    float m_MouseDelta[4];
    float m_MousePosition[2];
    float m_JoystickAxes[kJoystickRows][kJoystickAxisCount];
    core::string m_CompositionString;
    float m_CompositionCursorPos[2];
    bool m_TextFieldInput;
    bool m_QuitAndExit;
    bool m_QuitStopFrames;
    bool m_SimulateMouseWithTouches;

private:
    void UpdateAxis(InputAxis& axis, float deltaTime);
    void AddDefaultAxes(int firstRow, int lastRow);
};

InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// The joystick number (from 0) a device name is listed under: the platform's connected game
// controllers come first, then the entries of the joystick-name registry, where a new name is
// added. -1 for a null name.
int32_t GetJoystickRowForName(const char* name);
