#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// The on-screen keyboard as the engine sees it. Headless there is no keyboard to draw: the
// keyboard keeps the parameters it was opened with, its text and its status, and the shell's
// text input (or a test) changes text and status. Main thread only.

enum KeyboardStatus
{
    kKeyboardVisible = 0,
    kKeyboardDone = 1,
    kKeyboardCanceled = 2,
    kKeyboardLostFocus = 3
};

struct KeyboardParams
{
    int32_t type = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    int32_t characterLimit = 0;
    core::string placeholder;
};

// Opens the keyboard with the text: status visible until the input ends.
void ZelkoKeyboardShow(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                       const core::string& text, const core::string& placeholder, int32_t characterLimit);
core::string ZelkoKeyboardGetText();
int32_t ZelkoKeyboardGetStatus();

// The shell's side: the text the user typed and the end of the input.
void ZelkoKeyboardSetText(const core::string& text);
void ZelkoKeyboardSetStatus(int32_t status);
bool ZelkoKeyboardIsShown();
const KeyboardParams& ZelkoKeyboardGetParams();
// Closes the keyboard and forgets text and parameters.
void ZelkoKeyboardReset();
