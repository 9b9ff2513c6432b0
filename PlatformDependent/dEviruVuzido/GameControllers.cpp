#include "PlatformDependent/dEviruVuzido/GameControllers.h"

// No controller back end is connected yet: the list is empty.
int ZelkoGetJoystickCount()
{
    return 0;
}

void ZelkoGetJoystickName(int index, char* buffer, int bufferSize)
{
    (void)index;
    if (buffer != nullptr && bufferSize > 0)
        buffer[0] = '\0';
}
