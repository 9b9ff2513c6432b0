#pragma once
#include "Runtime/Serialization/SerializeTraits.h"

// The sprite class as references to it are stored ("PPtr<Sprite>"); the class itself comes with
// the sprite code.
class Sprite;

template<>
struct SerializeTraits<Sprite>
{
    static const char* GetTypeString() { return "Sprite"; }
};
