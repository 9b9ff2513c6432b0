#include "Runtime/GfxDevice/opengles/GLESContextProvider.h"

GLESContextProvider& GetGLESContextProvider()
{
    // Filled before main and never reset: the platform is the program's, not a run's.
    static GLESContextProvider provider;
    return provider;
}
