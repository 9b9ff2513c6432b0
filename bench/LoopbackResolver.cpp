#include "bench/LoopbackResolver.h"
#include "Platform/Shell/WebConnectionSockets.h"

void UseLoopbackResolver(bool loopbackOnly)
{
    SetWebResolver(loopbackOnly ? &ResolveLoopbackOnly : nullptr);
}
