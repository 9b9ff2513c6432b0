#pragma once
#include <cstdint>
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"

// Texture dimension codes of bindings and shader texture properties.
enum TextureBindingDimension
{
    kTexBindNone = 0,
    kTexBindAny = 1,
    kTexBind2D = 2,
    kTexBind3D = 3,
    kTexBindCube = 4,
    kTexBind2DArray = 5,
    kTexBindCubeArray = 6
};
// "NONE", "any", "2D", ... as messages print them; "unknown" for other codes.
const char* GetTextureDimensionName(int dimension);

// The 36-byte value of a texture property of a ShaderPropertySheet: the device texture bound (0
// none), its dimension, the dimension the shader's property accepts (1 any), the texture's
// binding value, whether it binds multisampled, the name ID of the shader's default texture (-1
// none) and the indices of its "_ST", "_TexelSize" and "_HDR" companion vectors counted from the
// first vector of the sheet (-1 not created yet), so they stay right as properties are added.
// A plain value stored inside the sheet's value bytes. (The device's TextureBinding is the
// 16-byte record of a value stream; this one lives with the shader runtime.)
namespace Tessik
{
struct TextureBinding
{
    uint32_t textureID;
    int32_t dimension;
    int32_t requiredDimension;
    uint32_t extraValue;
    uint32_t multisampled;
    int32_t defaultTextureName;
    int32_t scaleOffsetIndex;
    int32_t texelSizeIndex;
    int32_t hdrDecodeIndex;

    // What a new texture property holds: nothing bound, any dimension accepted, no companions.
    // Inline: the lookups make one for every default they answer.
    static constexpr TextureBinding MakeEmpty() { return TextureBinding{0, kTexBindNone, kTexBindAny, 0, 0, -1, -1, -1, -1}; }
    // Binds the texture; a dimension the property does not accept logs an error naming the
    // property and binds the texture all the same. multisampled becomes 1 only for an answer of 1.
    void Assign(uint32_t id, int textureDimension, uint32_t extra, int multisampleAnswer, FastPropertyName propertyName);
};
static_assert(sizeof(TextureBinding) == 36, "texture bindings are 36 bytes in sheets and flat copies");
}

// The name argument of texture operations: the texture property and its three companions; a
// companion of -1 has its name built from the property's name and suffix when first needed.
struct TexturePropertyName
{
    FastPropertyName name;
    FastPropertyName scaleOffsetName;
    FastPropertyName texelSizeName;
    FastPropertyName hdrDecodeName;
    // A texture property whose companion names are resolved on use.
    TexturePropertyName(FastPropertyName textureName) : name(textureName) {}
    TexturePropertyName(FastPropertyName textureName, FastPropertyName st, FastPropertyName texelSize, FastPropertyName hdr)
        : name(textureName), scaleOffsetName(st), texelSizeName(texelSize), hdrDecodeName(hdr)
    {
    }
};

// A binding given by value instead of a texture object (render targets, grab passes).
struct TextureBindingDescription
{
    uint32_t textureID;
    int32_t dimension;
    uint32_t extraValue;
    uint8_t multisampled;
    alignas(16) Vector4f texelSize;
    alignas(16) Vector4f hdrDecode;
};

// What a shader's texture property declares for its binding: the dimension it accepts, the
// binding value and the name of its default texture (-1 none).
struct ShaderTextureDeclaration
{
    int32_t requiredDimension = kTexBindAny;
    uint32_t extraValue = 0;
    FastPropertyName defaultTextureName;
};
