#pragma once
// The game's UTF-8 names and texts as new managed strings, the form its scripts hand to the
// engine's API. Main thread (the managed heap's rule).
#include <cstring>
#include "Platform/ManagedRuntime/ManagedHeap.h"

namespace GameTexts
{
inline ManagedString* Text(const char* utf8)
{
    return NewManagedString(utf8, std::strlen(utf8));
}
}
