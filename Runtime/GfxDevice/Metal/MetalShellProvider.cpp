#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"

MetalShellProvider& GetMetalShellProvider()
{
    // A plain record of function pointers that owns nothing: the shell fills it before main.
    static MetalShellProvider s_Provider;
    return s_Provider;
}
