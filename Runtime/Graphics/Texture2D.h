#pragma once
#include "Runtime/Serialization/SerializeTraits.h"

// The texture class as references to it are stored ("PPtr<Texture2D>"); the class itself comes
// with the texture code.
class Texture2D;

template<>
struct SerializeTraits<Texture2D>
{
    static const char* GetTypeString() { return "Texture2D"; }
};
