#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
struct KeyboardState
{
    KeyboardParams params;
    core::string text;
    int32_t status = kKeyboardDone;
    bool shown = false;
};

// Made by its first user; the runtime's clean-up destroys it, and the next run makes a fresh one.
LazyStaticObject<KeyboardState> s_State(kMemInput, "Input", "KeyboardState", false);

KeyboardState& State()
{
    return s_State.GetOrCreate();
}
}

void ZelkoKeyboardShow(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                       const core::string& text, const core::string& placeholder, int32_t characterLimit)
{
    KeyboardState& state = State();
    state.params.type = type;
    state.params.autocorrection = autocorrection;
    state.params.multiline = multiline;
    state.params.secure = secure;
    state.params.alert = alert;
    state.params.characterLimit = characterLimit;
    state.params.placeholder = placeholder;
    state.text = text;
    state.status = kKeyboardVisible;
    state.shown = true;
}

core::string ZelkoKeyboardGetText()
{
    return State().text;
}

int32_t ZelkoKeyboardGetStatus()
{
    return State().status;
}

void ZelkoKeyboardSetText(const core::string& text)
{
    State().text = text;
}

void ZelkoKeyboardSetStatus(int32_t status)
{
    KeyboardState& state = State();
    state.status = status;
    state.shown = status == kKeyboardVisible;
}

bool ZelkoKeyboardIsShown()
{
    return State().shown;
}

const KeyboardParams& ZelkoKeyboardGetParams()
{
    return State().params;
}

void ZelkoKeyboardReset()
{
    State() = KeyboardState();
}
