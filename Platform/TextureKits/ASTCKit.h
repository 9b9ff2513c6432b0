#pragma once
#include <cstdint>

// What the engine asks of an ASTC decoder: 16-byte blocks of the low-dynamic-range profile, of the
// square footprints 4, 5, 6, 8, 10 and 12, into 8-bit RGBA without sRGB conversion. Decoding contexts are made per footprint and
// decode one image at a time, so each call borrows a free context of its footprint (making another
// when every one is busy) and gives it back: concurrent calls never share one. Init makes the
// first context of each footprint; Shutdown frees them all and needs no call in
// flight. Any thread between the two.
class ASTCKit
{
public:
    // Where the kit reports a codec failure: the kit's file and line.
    typedef void (*ErrorHook)(const char* file, int line);

    // False, after reporting, when the codec refuses to make a context.
    static bool Init(ErrorHook hook);
    // Decodes a width x height image from its ceil(width / blockWidth) x ceil(height / blockHeight)
    // blocks into rgba: width x height pixels, rows width x 4 bytes apart. False, after reporting,
    // when the codec fails.
    static bool DecodeImage(const uint8_t* blocks, int blockWidth, int blockHeight, int width, int height, uint8_t* rgba);
    static void Shutdown();
};
