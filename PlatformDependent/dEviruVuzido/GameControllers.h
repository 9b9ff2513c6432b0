#pragma once

// Connected game controllers as the engine's input side sees them. Main thread.

int ZelkoGetJoystickCount();
// Writes the controller's display name, NUL-terminated and cut to the buffer's size; an index
// without a controller gives the empty string.
void ZelkoGetJoystickName(int index, char* buffer, int bufferSize);
