#pragma once
#include <cstdint>
#include "Runtime/Shaders/TextureBinding.h"

// The default textures the program-parameter writers bind for a texture property with nothing
// bound: the device texture ID of each binding dimension's default and the default bindings of
// the texture dimensions. The built-in textures fill them when they are made and empty them at
// their reset; the writers beside the device read them, so they live below the textures. The IDs
// are read on whichever thread writes parameters (the main thread records them); the bindings are
// main thread.
namespace BuiltinTextures
{
    // The texture dimensions (0-6) with a default binding; the binding after them is the 2D default
    // marked for multisampled samplers.
    constexpr int kDefaultTexEnvDimensions = 7;
    constexpr int kMultisampledDefaultTexEnv = kDefaultTexEnvDimensions;

    // What a texture property with nothing bound binds: the dimension's default binding, or the
    // 2D default marked for multisampled samplers when alternate is set. The bindings carry the
    // device handles of the textures.
    Tessik::TextureBinding DefaultTexEnvForDimension(int dimension, bool alternate);
    // Binds the texture into the default binding of a slot (a dimension, or
    // kMultisampledDefaultTexEnv) as TextureBinding::Assign does, extra value 0.
    void AssignDefaultTexEnv(int slot, uint32_t textureID, int dimension, int multisampleAnswer, FastPropertyName name);
    // Every default binding back to the empty binding.
    void ResetDefaultTexEnvs();

    // The device texture ID of the default texture of a binding dimension, 0 when there is none.
    // Any thread; the main thread records them.
    uint32_t DefaultTextureIDForDimension(int dimension);
    void SetDefaultTextureIDForDimension(int dimension, uint32_t textureID);
    // A destroyed texture stops being anybody's default.
    void ForgetDefaultTexture(uint32_t textureID);
}
