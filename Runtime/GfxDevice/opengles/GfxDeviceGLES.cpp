#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

GfxDevice* CreateGfxDeviceGLES(int)
{
    return nullptr;
}
