#pragma once
#include <cstdint>
#include "Runtime/Math/Vector4.h"

struct ColorRGBAf;
struct ColorRGBA32;
class ImageView;

// Pixel access over CPU image memory in every uncompressed format scripts can reach, and the
// texture decode vectors. Pure functions without shared state: any thread, the caller holding the
// image memory.

// Shared-exponent RGB in one 32-bit word: 9-bit mantissas of red (bits 0-8), green (9-17) and
// blue (18-26), a 5-bit exponent with bias 15 in bits 27-31.
uint32_t PackRGB9E5(float r, float g, float b);
// Red, green and blue of a packed word; alpha is 1.
ColorRGBAf UnpackRGB9E5(uint32_t packed);

// One pixel to bytes (channels a format lacks read as 255; the alpha-only format reads white).
// Formats without a reader log an error and leave out unchanged.
void UnpackPixelToColor32(const uint8_t* pixel, int32_t format, ColorRGBA32& out);
// One pixel to floats (8-bit formats through the byte reader, divided by 255).
void UnpackPixelToColor(const uint8_t* pixel, int32_t format, ColorRGBAf& out);
// Writes one colour into a pixel; formats without a writer log an error and write nothing.
void PackColorToPixel(uint8_t* pixel, const ColorRGBAf& color, int32_t format);

// Writes one pixel of a view; a coordinate outside it is clamped to the edge or wrapped around,
// per axis.
void SetImagePixel(const ImageView& image, int x, int y, bool clampX, bool clampY, const ColorRGBAf& color);
// Reads the width x height rectangle at (x, y) of a tightly packed image, row y first. False,
// with its error logged, for an empty or out-of-bounds rectangle or a format without a reader;
// block-compressed formats decode the covering blocks (whole images only for PVRTC; never crunched
// data).
bool GetImagePixels(const uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                    ColorRGBAf* outColors);
bool GetImagePixels32(const uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                      ColorRGBA32* outColors);
// Writes the rectangle from colorCount colours, row by row. False, with its error logged and
// nothing written, for a block-compressed or unwritable format, an empty rectangle, too few colours
// or a rectangle outside the image.
bool SetImagePixels(uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                    int colorCount, const ColorRGBAf* colors);

// The decode vector shaders use to undo a texture's special encoding (HDR lightmap encodings,
// normal maps), stored next to every bound texture as its "_HDR" companion. usageMode is the
// texture's own setting; colorSpace is the texture's colour-space value when the active colour
// space is linear, else 0.
Vector4f TextureDecodeVector(int usageMode, int colorSpace);
// The same vectors scaled by an intensity v; with valueColorSpace 1 the intensity is given in
// gamma space and converted to linear first.
Vector4f TextureDecodeVectorWithIntensity(int usageMode, int colorSpace, int valueColorSpace, float v);
