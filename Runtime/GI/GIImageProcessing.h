#pragma once
// The CPU steps that turn a meta-pass read-back into the albedo and emission realtime GI is given:
// dilation of covered texels into empty ones (alpha 0), so that bilinear reads near a chart's
// edge do not pull in black, and 2 x 2 box downsampling of the supersampled render. Images are
// rows of w texels, R, G, B, A: 4 bytes (8-bit) or four half floats (8 bytes). A chart map, when
// given, holds one int32 per texel of the image dilated; a texel then only takes neighbours of
// its own chart. Re-entrant; the caller owns every buffer.
#include <cstdint>

// One dilation pass from in into out (both w x h, distinct): covered texels are copied; an empty
// one takes its covered neighbours' colour weighted by their alpha (C / W) and alpha W / count,
// and stays empty without a covered neighbour.
void DilateGIImage8(const uint8_t* in, uint8_t* out, int w, int h, const int32_t* chartMap);
void DilateGIImageHalf(const uint16_t* in, uint16_t* out, int w, int h, const int32_t* chartMap);
// In place: the (w / 2) x (h / 2) means of 2 x 2 blocks at the image's start (w and h even).
void DownsampleGIImage8(uint8_t* image, int w, int h);
void DownsampleGIImageHalf(uint16_t* image, int w, int h);

// The image's dilation passes and downsamples, the result ((w >> downsamples) x (h >> downsamples)
// texels) copied into output; with process false the image is copied as it is. The image is used
// as scratch. False when scratch memory cannot be had.
bool ProcessGIAlbedo(uint8_t* image, int w, int h, uint8_t* output, int dilationPasses, int downsamples, bool process, const int32_t* chartMap);
bool ProcessGIEmission(uint16_t* image, int w, int h, uint16_t* output, int dilationPasses, int downsamples, bool process, const int32_t* chartMap);
