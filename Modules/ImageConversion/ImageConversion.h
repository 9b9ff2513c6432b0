#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class ImageView;
class Texture2D;

// Encoding of texture contents into image files in memory, over libpng. Plain functions: any
// thread for the image encoders, the main thread for the texture ones.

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
// The file of the texture's first image in the kind's format; false, with the reason logged,
// for compressed textures, textures without pixels or an encoder that failed. Only PNG is built.
bool EncodeTexture(Texture2D& texture, dynamic_array<uint8_t>& output, ImageEncodingKind kind, int flags);
