#pragma once
#include <cstdint>

// Texture formats by their stored numbers (the uncompressed ones the CPU paths handle).
enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5
};

// Bytes per pixel of an uncompressed format this code reads and writes; 0 for the others.
inline int GetBytesPerPixel(int32_t format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return 1;
        case kTexFormatRGB24: return 3;
        case kTexFormatRGBA32:
        case kTexFormatARGB32: return 4;
        default: return 0;
    }
}

// The block-compressed formats (DXT, PVRTC, ETC, EAC, ASTC and their crunched forms).
inline bool IsCompressedTextureFormat(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 34) || (format >= 41 && format <= 59) || format == 64 ||
           format == 65;
}
