#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "Platform/Shell/ShellGLContext.h"

uint64_t ZelkoGetCurrentGLESContext()
{
    return ShellGLContext::GetCurrentContextHandle();
}
