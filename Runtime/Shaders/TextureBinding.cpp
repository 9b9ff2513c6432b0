#include "Runtime/Shaders/TextureBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < int(sizeof(kNames) / sizeof(kNames[0])) ? kNames[dimension] : "unknown";
}

namespace
{
// A dimension outside the named ones is printed as its number.
core::string DimensionForMessage(int dimension)
{
    return dimension >= kTexBindNone && dimension <= kTexBindCubeArray ? core::string(GetTextureDimensionName(dimension)) : Format("%d", dimension);
}
}

void Tessik::TextureBinding::Assign(uint32_t id, int textureDimension, uint32_t extra, int multisampleAnswer, FastPropertyName propertyName)
{
    textureID = id;
    dimension = textureDimension;
    if ((id != 0 || textureDimension != 0) && requiredDimension != kTexBindAny && requiredDimension != textureDimension)
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match", DimensionForMessage(textureDimension).c_str(),
                           DimensionForMessage(requiredDimension).c_str(), FastPropertyName::GetName(propertyName.index)).c_str());
    extraValue = extra;
    multisampled = multisampleAnswer == 1 ? 1u : 0u;
}
