#pragma once
#include <cstdint>

// CPU decoder of PVRTC images (2 or 4 bits a pixel, with or without alpha: the variants decode
// alike) into RGBA32 pixels. Blocks are 8 bytes (modulation word, then colour word, both
// little-endian) over 4 x 4 pixels, or 8 x 4 in 2-bit mode, in twiddled order, over a grid of at
// least 2 x 2 blocks; pixels interpolate their four neighbour blocks with wrap-around at the edges.
// The integer arithmetic is fixed, so every pixel is reproducible. Pure functions with stack
// scratch only: calls on different buffers may run at once.

// Decodes width x height pixels into rows dstWidth pixels apart (dst holds dstWidth x height x 4
// bytes; src at least max(2, width / blockWidth) x max(2, height / 4) blocks). The wrap-around is
// defined for power-of-two sizes only: any other width or height (or one below 1) is refused with
// false and nothing written, as is a destination narrower than the image.
bool DecompressPVRTCImage(bool twoBit, const void* src, int width, int height, int dstWidth, void* dst);

// The two halves of the block number of block (bx, by) in a grid of blocksX x blocksY.
uint32_t PVRTCTwiddleY(uint32_t blocksY, uint32_t blocksX, uint32_t by);
uint32_t PVRTCTwiddleX(uint32_t blocksY, uint32_t blocksX, uint32_t bx);

// Colours A (out[0..3]) and B (out[4..7]) of a block as 5-bit R, G, B and 4-bit alpha.
void UnpackPVRTCColors(const uint8_t* block, int out[8]);

// One colour interpolated from four blocks' colours P, Q, R, S (Q and S given as differences from
// P and R) at offsets fx, fy, as 8-bit R, G, B, A.
void InterpolatePVRTC4(const int P[4], const int QminusP[4], const int R[4], const int SminusR[4], int fx, int fy, int out[4]);
void InterpolatePVRTC2(const int P[4], const int QminusP[4], const int R[4], const int SminusR[4], int fx, int fy, int out[4]);
