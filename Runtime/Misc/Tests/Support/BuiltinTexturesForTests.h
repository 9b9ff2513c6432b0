#pragma once
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"

// The built-in textures for tests that draw GUI or bind defaults without starting graphics (the
// render settings' start makes them in the player). Made on the current device, once; made again
// when a test before destroyed them with every other object.
inline void EnsureBuiltinTexturesForTests()
{
    if (BuiltinTextures::IsCreated() && BuiltinTextures::White() != nullptr)
        return;
    BuiltinTextures::Reset();
    BuiltinTextures::Create();
}
