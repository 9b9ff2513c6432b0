/*
 * Writes a texture into a property sheet together with the values that describe it: the binding
 * itself, the texel-size vector, the HDR decode vector and, in the scale-and-offset variants, the
 * scale and offset. The setters resolve the name to a value offset through GetOrAddTexture, and
 * their work meets in SetTextureAt. The bind mode they pass decides whether the recorded size is
 * the data size or the GPU size.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerSettings.h"

// The sheet's bindings of texture objects: they read the texture, which lives above the sheet, so
// this part of the sheet is built with the textures.

namespace
{
// The "_HDR" value of a texture: its own colour-space value counts only while rendering linear.
Vector4f DecodeVectorOf(const Texture& texture)
{
    return TextureDecodeVector(texture.GetUsageMode(), GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : 0);
}
}

void ShaderPropertySheet::SetTextureAt(int valueOffset, const TexturePropertyName& name, const Texture* texture, TextureBindMode mode,
                                       uint32_t idOverride)
{
    // A negative offset means there is no slot to write, so nothing in the sheet is touched.
    if (valueOffset < 0)
        return;
    // Both cases still go through BindNothingAt instead of leaving the slot as it was; the null
    // test must come first because everything below dereferences the texture.
    if (texture == nullptr || texture->IsUnsampleable())
    {
        BindNothingAt(valueOffset, name);
        return;
    }
    uint32_t id = idOverride != 0 ? idOverride : uint32_t(texture->GetTextureID());
    if (mode == kTextureBindData)
        id = uint32_t(texture->GetTextureID());
    BindingAt(valueOffset).Assign(id, int(texture->GetDimension()), texture->GetBindingExtraValue(), texture->IsMultisampledBinding(), name.name);
    // With a data width of 1024 and a GPU width of 512, data mode stores 1024 in z and GPU mode
    // 512. The x and y texel sizes come from the texture in both modes, so they need not be the
    // reciprocals of z and w.
    const int width = mode == kTextureBindData ? texture->GetDataWidth() : texture->GetGPUWidth();
    const int height = mode == kTextureBindData ? texture->GetDataHeight() : texture->GetGPUHeight();
    SetTextureTexelSize(valueOffset, name, Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(width), float(height)));
    SetTextureHDRDecode(valueOffset, name, DecodeVectorOf(*texture));
}

void ShaderPropertySheet::SetTexture(const TexturePropertyName& name, const Texture* texture)
{
    SetTextureAt(GetOrAddTexture(name), name, texture, kTextureBindGPU, 0);
}

void ShaderPropertySheet::SetTextureDataMode(const TexturePropertyName& name, const Texture* texture, uint32_t idOverride)
{
    SetTextureAt(GetOrAddTexture(name), name, texture, kTextureBindData, idOverride);
}

void ShaderPropertySheet::BindWithScaleOffset(const TexturePropertyName& name, const Texture* texture, TextureBindMode mode, const Vector2f& scale,
                                              const Vector2f& offset)
{
    const int valueOffset = GetOrAddTexture(name);
    // SetTextureAt's own check would not protect the scale and offset write that follows it.
    if (valueOffset < 0)
        return;
    // A null texture does not stop the next step: scale and offset are stored either way.
    SetTextureAt(valueOffset, name, texture, mode, 0);
    SetTextureScaleOffsetAt(valueOffset, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(const TexturePropertyName& name, const Texture* texture, const Vector2f& scale,
                                                    const Vector2f& offset)
{
    BindWithScaleOffset(name, texture, kTextureBindGPU, scale, offset);
}

void ShaderPropertySheet::SetTextureWithScaleOffsetDataMode(const TexturePropertyName& name, const Texture* texture, const Vector2f& scale,
                                                            const Vector2f& offset)
{
    BindWithScaleOffset(name, texture, kTextureBindData, scale, offset);
}
