#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

GfxDevice* CreateGfxDeviceMetal()
{
    return nullptr;
}
