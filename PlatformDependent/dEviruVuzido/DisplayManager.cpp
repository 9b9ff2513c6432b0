#include "PlatformDependent/dEviruVuzido/DisplayManager.h"

int ZelkoDisplayCount()
{
    return 1;
}

int ZelkoShouldRenderDisplay(int index)
{
    return index == 0 ? 1 : 0;
}
