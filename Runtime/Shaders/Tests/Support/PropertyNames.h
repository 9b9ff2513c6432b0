#pragma once
// The property names the shader tests set and look up, made from their text.
#include "Runtime/Shaders/FastPropertyName.h"

inline FastPropertyName PropertyNamed(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}
