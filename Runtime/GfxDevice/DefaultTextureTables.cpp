/*
 * Keeps two tables, default bindings by slot and device texture IDs by binding dimension, and
 * joins them at lookup. A binding is copied out of the first table and its ID replaced with the
 * one the second table holds at that moment, so recording or forgetting a texture needs no rewrite
 * of the bindings. The IDs are relaxed atomics, which keep each load and store whole but put no
 * other memory in order; the bindings are plain values.
 */
#include "Runtime/GfxDevice/DefaultTextureTables.h"
#include <atomic>

namespace
{
Tessik::TextureBinding s_DefaultTexEnvs[BuiltinTextures::kDefaultTexEnvDimensions + 1] = {
    Tessik::TextureBinding::MakeEmpty(), Tessik::TextureBinding::MakeEmpty(), Tessik::TextureBinding::MakeEmpty(),
    Tessik::TextureBinding::MakeEmpty(), Tessik::TextureBinding::MakeEmpty(), Tessik::TextureBinding::MakeEmpty(),
    Tessik::TextureBinding::MakeEmpty(), Tessik::TextureBinding::MakeEmpty()};

// By binding dimension (kTexBindNone to kTexBindCubeArray and one spare); read by the value
// writers on whichever thread writes parameters.
constexpr int kDefaultTextureDimensions = 8;
std::atomic<uint32_t> s_DefaultTextureIDs[kDefaultTextureDimensions] = {};
}

Tessik::TextureBinding BuiltinTextures::DefaultTexEnvForDimension(int dimension, bool alternate)
{
    if (alternate)
    {
        Tessik::TextureBinding binding = s_DefaultTexEnvs[kMultisampledDefaultTexEnv];
        // Only a slot assigned as 2D takes the current 2D ID; with another dimension the copy goes
        // out as stored.
        if (binding.dimension == kTexBind2D)
            binding.textureID = DefaultTextureIDForDimension(kTexBind2D);
        return binding;
    }
    // There are seven dimension bindings but eight IDs: 7 gets the empty binding here, though
    // DefaultTextureIDForDimension accepts it.
    if (dimension < 0 || dimension >= kDefaultTexEnvDimensions)
        return Tessik::TextureBinding::MakeEmpty();
    Tessik::TextureBinding binding = s_DefaultTexEnvs[dimension];
    // The texture as the dimension's default stands now (a destroyed one binds nothing); "any"
    // keeps the empty binding it was given before it answered the 2D default.
    if (dimension != kTexBindAny)
    {
        binding.textureID = DefaultTextureIDForDimension(dimension);
        binding.dimension = dimension;
    }
    return binding;
}

void BuiltinTextures::AssignDefaultTexEnv(int slot, uint32_t textureID, int dimension, int multisampleAnswer, FastPropertyName name)
{
    if (slot >= 0 && slot <= kMultisampledDefaultTexEnv)
        s_DefaultTexEnvs[slot].Assign(textureID, dimension, 0, multisampleAnswer, name);
}

void BuiltinTextures::ResetDefaultTexEnvs()
{
    for (Tessik::TextureBinding& binding : s_DefaultTexEnvs)
        binding = Tessik::TextureBinding::MakeEmpty();
}

uint32_t BuiltinTextures::DefaultTextureIDForDimension(int dimension)
{
    if (dimension < 0 || dimension >= kDefaultTextureDimensions)
        return 0;
    return s_DefaultTextureIDs[dimension].load(std::memory_order_relaxed);
}

void BuiltinTextures::SetDefaultTextureIDForDimension(int dimension, uint32_t textureID)
{
    if (dimension >= 0 && dimension < kDefaultTextureDimensions)
        s_DefaultTextureIDs[dimension].store(textureID, std::memory_order_relaxed);
}

void BuiltinTextures::ForgetDefaultTexture(uint32_t textureID)
{
    if (textureID == 0)
        return;
    for (std::atomic<uint32_t>& id : s_DefaultTextureIDs)
    {
        // A failed exchange writes the ID it found into expected, so it is set anew for each
        // entry. Exchanging instead of storing 0 lets a different ID recorded meanwhile survive.
        uint32_t expected = textureID;
        id.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
    }
}
