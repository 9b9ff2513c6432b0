#pragma once
#include <cstdint>

struct ChannelInfo;

// The Metal device's format tables: engine texture, render-texture, depth and vertex channel
// formats to Metal pixel and vertex formats, shader data types to vertex formats and sizes, and a
// few facts of Metal pixel formats. Pure lookups on plain integers (the Metal enumerations as
// unsigned 64-bit values); any thread.

// The pixel format of a texture format, linear or sRGB; uploadFormat (in: the texture format)
// becomes the texture format whose layout the data must have when written, 0 for unsupported
// formats with uploadFormat left as it was.
uint64_t TextureFormatToPixelFormat(int textureFormat, bool sRGB, int& uploadFormat);
uint64_t RenderTextureFormatToPixelFormat(int renderTextureFormat, bool sRGB);
// Depth surfaces: Depth32Float for every depth format but 0; format 2 also a Stencil8 texture.
uint64_t DepthPixelFormat(int depthFormat);
uint64_t StencilPixelFormat(int depthFormat);
// The texture format CPU reads of a pixel format convert into (4, 17, 20, else 14).
int PixelFormatToReadbackFormat(uint64_t pixelFormat);
// The texture format whose bytes a texture of the pixel format holds (8-bit RGBA and BGRA, their
// sRGB forms, half and float RGBA); 0 for a layout no CPU image has.
int PixelFormatImageFormat(uint64_t pixelFormat);
uint32_t PixelFormatBytesPerPixel(uint64_t pixelFormat);
bool IsColorRenderablePixelFormat(uint64_t pixelFormat);
bool IsBlendablePixelFormat(uint64_t pixelFormat);
// The block width of texture copies: PVRTC, ETC2/EAC and the square ASTC footprints; 1 otherwise.
uint32_t PixelFormatBlockWidth(uint64_t pixelFormat);
uint64_t VertexChannelToVertexFormat(const ChannelInfo& channel);
// The stage-input vertex format of a shader data type; 0 for those that have none.
uint64_t DataTypeToVertexFormat(uint64_t dataType);
// The size in bytes of a shader data type (components x columns x rows, rounded up to a power of
// two), with its vertex format when asked; 0 and 0 for other types.
uint32_t DataTypeLayout(uint64_t dataType, uint64_t* vertexFormat = nullptr);
