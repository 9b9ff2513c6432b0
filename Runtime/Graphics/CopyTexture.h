#pragma once
#include <cstdint>

class RenderTexture;
class Texture;

// Texel copies between textures on the GPU and conversion of one texture element into another
// texture's format by drawing. Every entry point checks its arguments first and logs one error
// per refusal (nothing is copied then); when both textures keep readable CPU data, that data is
// brought in step before the single device copy is issued. True when the device copy was issued.
// Main thread.

// Null textures, and render textures that cannot be created.
bool ValidateCopyTextureObjects(Texture* source, Texture* destination);
// The object checks, then the mip and element ranges of both sides and the identical element.
bool ValidateCopyTextureIndices(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
                                int destinationMip);

// The whole texture.
bool CopyTexture(Texture* source, Texture* destination);
// Every mip of one element.
bool CopyTextureElement(Texture* source, int sourceElement, Texture* destination, int destinationElement);
// One mip of one element.
bool CopyTextureMip(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement, int destinationMip);
// A rectangle of one element mip placed at (destinationX, destinationY) of the destination mip.
bool CopyTextureRect(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                     Texture* destination, int destinationElement, int destinationMip, int destinationX, int destinationY);

// The mip chain of one element drawn into a temporary render texture of the destination's format
// and copied from it into the destination element.
bool ConvertTexture(Texture* source, int sourceElement, Texture* destination, int destinationElement);

// What conversion needs of the drawing layer, which sits above this one: a temporary render
// texture from its pool (without depth, one sample, created on first use; null when the pool has
// none) and its return, a plain copy of source into the temporary texture, and a draw of one cube
// face of source (through the conversion material, its face picked by value) into the same face
// of the temporary cube. The drawing layer fills the table when its module starts; while it is
// empty, conversion takes no temporary texture and fails.
struct ConvertTextureHooks
{
    RenderTexture* (*getTemporary)(int width, int height, int renderFormat, bool sRGB, bool cube) = nullptr;
    void (*releaseTemporary)(RenderTexture* texture) = nullptr;
    void (*blit)(Texture* source, RenderTexture* destination) = nullptr;
    void (*blitCubeFace)(Texture* source, RenderTexture* destination, int face) = nullptr;
};
ConvertTextureHooks& GetConvertTextureHooks();

// The render-texture format a texture format is drawn in by conversion, or -1 when conversion
// cannot write that format.
int GetConvertTextureRenderFormat(int32_t textureFormat);
