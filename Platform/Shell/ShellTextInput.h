#pragma once

// The keys that the engine's text input reacts to, typed in the window or scripted in the event
// file: Return ends the input as done, Escape cancels it, Backspace deletes before the cursor.
enum ShellTextKey
{
    kShellTextKeyReturn = 0,
    kShellTextKeyEscape = 1,
    kShellTextKeyBackspace = 2
};

// Receives typed text (key ignored) or, with text null, one of the keys above.
typedef void (*ShellTextHandler)(const char* text, int key);

// Receives each key going down or up, named as the engine's key table names it ("a", "space",
// "left shift", "up", "[3]", "f5"); keys the table has no name for are not reported.
typedef void (*ShellKeyHandler)(const char* keyName, bool pressed);
