#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Where a looked-up value came from.
enum ShaderValueSource
{
    kShaderValueFromMaterial = 0,
    kShaderValueFromGlobal = 1,
    kShaderValueFromBuiltin = 2,
    kShaderValueDefault = 4
};

// A value found for a program parameter: its elements, its index in the source (-1 for the
// default) and how many elements the source holds.
struct ShaderValueLookup
{
    const void* value;
    int index;
    int count;
    ShaderValueSource source;
};

struct ShaderTextureLookup
{
    Tessik::TextureBinding value;
    int index;
    ShaderValueSource source;
};

struct ShaderBufferLookup
{
    uint32_t value;
    int index;
    ShaderValueSource source;
};

// Material sheet first, then the global sheet (either may be null), then for built-in name IDs
// the current device's built-in values, else a zero default of one element. Reads only; any
// thread that owns the sheets.
ShaderValueLookup LookupShaderFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID);
ShaderValueLookup LookupShaderVector(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID);
ShaderValueLookup LookupShaderMatrix(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID);
// A texture of another dimension is passed over unless dimension 1 (any) is asked for; the
// default is the default texture of the dimension.
ShaderTextureLookup LookupShaderTexture(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID, int dimension,
                                        bool multisampled);
ShaderBufferLookup LookupShaderBuffer(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID);

// Fills a binding; a multisample state that differs from the sampler's is warned about and the
// binding keeps the texture's own. A value without a texture binds the default texture of its
// dimension.
void MakeTextureBinding(const Tessik::TextureBinding& value, int textureIndex, int samplerIndex, bool multisampled, TextureID& outTexture,
                        TextureBinding& out);

// The default texture of each dimension (0 until the texture module registers them).
TextureID GetDefaultTextureForDimension(int dimension);
void SetDefaultTextureForDimension(int dimension, TextureID texture);
