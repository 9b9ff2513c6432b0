#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class ImageView;
class Texture2D;

// Encoding of texture contents into image files in memory: PNG over libpng, JPEG over libjpeg-turbo,
// OpenEXR over tinyexr. Plain functions: any thread for the image encoders, the main thread for
// the texture ones.

// Loads a PNG (data starting 0x89, into ARGB32) or JPEG (0xFF, into RGB24) into the texture, its
// bottom row first, reusing its data when size and format already match; anything else loads an
// 8 x 8 placeholder and still answers true. Then rebuilds the mips and uploads (making the texture
// unreadable when asked). False when the texture cannot be allocated, and, since no compressor
// is built, when compression is asked of a device that samples DXT5: the texture is left as it was.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);

enum ImageEncodingKind
{
    kImageEncodingPNG = 0,
    kImageEncodingJPG = 1,
    kImageEncodingEXR = 2
};

// A PNG file of the view: RGB when the format has no alpha, else RGBA, 8 bits a channel, the
// view's last row written first (textures keep their bottom row first, files their top row).
// True when the output holds a file.
bool EncodeImageToPNG(const ImageView& image, dynamic_array<uint8_t>& output);
// A baseline-or-better JPEG file of the view converted to RGB24, the last row first; quality as
// the library limits it (1-100). A library error ends the encoding with false and an empty output
// (the library prints its message).
bool EncodeImageToJPG(const ImageView& image, dynamic_array<uint8_t>& output, int quality);
// An OpenEXR file of the view as float RGBA (with alpha) or RGB: channels A, B, G, R, the last row
// first; flags bit 0 stores floats (else halves), bits 1, 2, 3 choose ZIP, RLE or PIZ compression.
bool EncodeImageToEXR(const ImageView& image, dynamic_array<uint8_t>& output, int flags);
// The file of the texture's first image in the kind's format (flags: the JPEG quality or the
// OpenEXR flags); false, with the reason logged, for compressed textures, textures without
// pixels, OpenEXR of a format that is not high dynamic range, or an encoder that failed.
bool EncodeTexture(Texture2D& texture, dynamic_array<uint8_t>& output, ImageEncodingKind kind, int flags);
