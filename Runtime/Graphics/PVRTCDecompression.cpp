/*
 * Decodes PVRTC 4-bit and 2-bit images to four bytes a pixel, in software. Every output pixel
 * blends two colours, A and B, each interpolated between the four blocks whose centres surround
 * the pixel, with a weight from the modulation values. DecompressPVRTCImage walks the pixels,
 * finds those four blocks through the twiddle functions and has LoadWindow unpack them into a
 * Window, which stays loaded until a pixel needs other blocks. The Interpolate functions then give
 * A and B, and PixelWeight the share of B. No state outlives a call.
 */
#include "Runtime/Graphics/PVRTCDecompression.h"
#include <cstddef>

namespace
{
// Weight of colour B in eighths by modulation value, and the same in a 4-bit punch-through block.
const int kWeights[4] = {0, 3, 5, 8};
// Values 1 and 2 both mean an even blend here; they differ in that DecompressPVRTCImage also
// zeroes the alpha for 2.
const int kPunchthroughWeights[4] = {0, 4, 4, 8};

enum BlockMode : uint8_t
{
    kFourBit,
    kFourBitPunchthrough,
    kTwoBitDirect,
    kTwoBitBothAxes,
    kTwoBitHorizontal,
    kTwoBitVertical
};

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    // Built from single bytes, so the result depends neither on the host's byte order nor on the
    // pointer's alignment.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Bit positions shared by both block coordinates: those i with 2^i below the smaller grid side.
inline uint32_t SharedTwiddleBits(uint32_t blocksY, uint32_t blocksX)
{
    // For example, 8 by 4 blocks share two bits, since 1 << 2 is no longer below 4.
    const uint32_t smaller = blocksX < blocksY ? blocksX : blocksY;
    uint32_t n = 0;
    while (n < 31 && (1u << n) < smaller)
        ++n;
    return n;
}

inline int Widen4(int v)
{
    // Repeats the top bit at the bottom so that the full range is reached: 15 becomes 31 and 0
    // stays 0.
    return (v << 1) | (v >> 3);
}
inline int Widen3(int v)
{
    return (v << 2) | (v >> 1);
}

// One half of the colour word; colour A's blue has one bit fewer than colour B's.
void UnpackColorHalf(uint32_t half, bool colorB, int* out)
{
    if (half & 0x8000u)
    {
        // The half's top bit marks an opaque colour, which spends all its other bits on red, green
        // and blue; alpha is then the 4-bit maximum, 15.
        out[0] = int((half >> 10) & 31);
        out[1] = int((half >> 5) & 31);
        out[2] = colorB ? int(half & 31) : Widen4(int((half >> 1) & 15));
        out[3] = 15;
    }
    else
    {
        out[0] = Widen4(int((half >> 8) & 15));
        out[1] = Widen4(int((half >> 4) & 15));
        out[2] = colorB ? Widen4(int(half & 15)) : Widen3(int((half >> 1) & 7));
        // Three stored alpha bits are doubled to the 4-bit scale, so a translucent colour reaches
        // at most 14.
        out[3] = int((half >> 12) & 7) << 1;
    }
}

// The 2 x 2 blocks around the current pixels: per block row the left colours and the right-minus-left
// differences, each block's mode, and the modulation values over the window's pixels.
struct Window
{
    int colorA[2][2][4];
    int colorB[2][2][4];
    BlockMode modes[2][2];
    // Wide enough for two 8-pixel blocks; 4-bit blocks use just the first eight columns.
    uint8_t values[8][16];
};

// Fills the window's values for one block at window pixel (ox, oy) and answers its mode.
BlockMode UnpackModulation(const uint8_t* block, bool twoBit, Window& window, int ox, int oy)
{
    uint32_t bits = ReadLittleEndian32(block);
    const bool flag = (ReadLittleEndian32(block + 4) & 1u) != 0;
    if (!twoBit)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                window.values[oy + y][ox + x] = uint8_t((bits >> (2 * (4 * y + x))) & 3);
        return flag ? kFourBitPunchthrough : kFourBit;
    }
    if (!flag)
    {
        // One bit a pixel: 0 and 3 are the ends of the weight table, so each pixel takes pure A or
        // pure B.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                window.values[oy + y][ox + x] = ((bits >> (8 * y + x)) & 1) ? 3 : 0;
        return kTwoBitDirect;
    }
    // Interpolated: the first stored value's low bit chooses between both axes and one axis, and
    // then the centre value's low bit (bit 20) which axis; each such borrowed low bit is replaced
    // by its value's high bit so that every stored value reads as two bits.
    BlockMode mode = kTwoBitBothAxes;
    if (bits & 1u)
    {
        // The axis must be read from bit 20 before the next line overwrites that bit.
        mode = (bits & (1u << 20)) ? kTwoBitVertical : kTwoBitHorizontal;
        bits = (bits & (1u << 21)) ? (bits | (1u << 20)) : (bits & ~(1u << 20));
    }
    bits = (bits & 2u) ? (bits | 1u) : (bits & ~1u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Half the pixels are stored, in a checkerboard. The others keep stale entries, which
            // PixelWeight must not read. Block origins are even in both directions, so the parity
            // is the same in block and window coordinates.
            if (((x + y) & 1) != 0)
                continue;
            window.values[oy + y][ox + x] = uint8_t(bits & 3);
            bits >>= 2;
        }
    return mode;
}

void LoadWindow(const uint8_t* const blocks[2][2], bool twoBit, Window& window)
{
    const int blockWidth = twoBit ? 8 : 4;
    for (int row = 0; row < 2; ++row)
    {
        int colors[2][8];
        for (int col = 0; col < 2; ++col)
        {
            UnpackPVRTCColors(blocks[row][col], colors[col]);
            window.modes[row][col] = UnpackModulation(blocks[row][col], twoBit, window, col * blockWidth, row * 4);
        }
        for (int c = 0; c < 4; ++c)
        {
            window.colorA[row][0][c] = colors[0][c];
            // Keeping the difference lets the interpolation step along x with one multiplication;
            // it may be negative.
            window.colorA[row][1][c] = colors[1][c] - colors[0][c];
            window.colorB[row][0][c] = colors[0][4 + c];
            window.colorB[row][1][c] = colors[1][4 + c] - colors[0][4 + c];
        }
    }
}

// Weight of colour B at window pixel (wx, wy): unstored pixels of an interpolated 2-bit block
// average their neighbours, which the window always holds.
int PixelWeight(const Window& window, int blockWidth, int wx, int wy)
{
    // The mode is that of the block the pixel lies in, while the neighbours read below may belong
    // to another block with another mode.
    const BlockMode mode = window.modes[wy >= 4][wx >= blockWidth];
    if (mode == kFourBitPunchthrough)
        return kPunchthroughWeights[window.values[wy][wx]];
    if (mode == kFourBit || mode == kTwoBitDirect || ((wx + wy) & 1) == 0)
        return kWeights[window.values[wy][wx]];
    // Neighbours of an odd pixel are even, hence stored in whatever 2-bit mode their block has.
    // Callers pass wx from 4 to 11 and wy from 2 to 5 here, so the neighbours stay inside the
    // window.
    const int left = kWeights[window.values[wy][wx - 1]], right = kWeights[window.values[wy][wx + 1]];
    const int up = kWeights[window.values[wy - 1][wx]], down = kWeights[window.values[wy + 1][wx]];
    if (mode == kTwoBitHorizontal)
        return (left + right + 1) / 2;
    if (mode == kTwoBitVertical)
        return (up + down + 1) / 2;
    // Rounded to nearest: weights 0, 3, 5 and 8 give 18 / 4 = 4.
    return (up + down + left + right + 2) / 4;
}

// Bilinear blend without division: P and R are the upper and lower left colours, p the block
// width. The result is scaled by 4 * p, which the callers shift away while widening to 8 bits.
inline int Sum(int p, const int P[4], const int QminusP[4], const int R[4], const int SminusR[4], int fx, int fy, int c)
{
    const int d = p * P[c] + fx * QminusP[c];
    return (p * R[c] + fx * SminusR[c] - d) * fy + 4 * d;
}
}

// Blocks are stored in Morton order: y takes the even index bits, x the odd ones, and the longer
// side's remaining bits go on top. The two parts share no bits, so the caller adds them. In a 4 by
// 4 grid, by = 3 gives 5 and bx = 2 gives 8, hence block 13.
uint32_t PVRTCTwiddleY(uint32_t blocksY, uint32_t blocksX, uint32_t by)
{
    const uint32_t n = SharedTwiddleBits(blocksY, blocksX);
    uint32_t result = 0;
    for (uint32_t i = 0; i < n; ++i)
        result |= ((by >> i) & 1u) << (2 * i);
    if (blocksY >= blocksX)
        result += (by >> n) << (2 * n);
    return result;
}

uint32_t PVRTCTwiddleX(uint32_t blocksY, uint32_t blocksX, uint32_t bx)
{
    const uint32_t n = SharedTwiddleBits(blocksY, blocksX);
    uint32_t result = 0;
    for (uint32_t i = 0; i < n; ++i)
        result |= ((bx >> i) & 1u) << (2 * i + 1);
    // With 2 rows of 8 blocks one bit is shared, so bx = 5 gives 2 from its low bit plus 2 << 2 =
    // 8, hence 10.
    if (blocksY < blocksX)
        result += (bx >> n) << (2 * n);
    return result;
}

void UnpackPVRTCColors(const uint8_t* block, int out[8])
{
    const uint32_t word = ReadLittleEndian32(block + 4);
    // Bit 0 of the colour word is the mode flag that UnpackModulation reads, not part of colour A.
    UnpackColorHalf(word & 0xFFFEu, false, out);
    UnpackColorHalf(word >> 16, true, out + 4);
}

void InterpolatePVRTC4(const int P[4], const int QminusP[4], const int R[4], const int SminusR[4], int fx, int fy, int out[4])
{
    for (int c = 0; c < 4; ++c)
    {
        // The sum is 16 times the colour. Alpha 15 gives 240 + 15 = 255; a colour of 31 gives 496,
        // halved to 248, plus 7, also 255.
        const int sum = Sum(4, P, QminusP, R, SminusR, fx, fy, c);
        if (c == 3)
            out[c] = sum + (sum >> 4);
        else
        {
            const int v = sum >> 1;
            out[c] = v + (v >> 5);
        }
    }
}

void InterpolatePVRTC2(const int P[4], const int QminusP[4], const int R[4], const int SminusR[4], int fx, int fy, int out[4])
{
    for (int c = 0; c < 4; ++c)
    {
        // Eight steps across make the sum 32 times the colour, so both shifts are one more than in
        // the 4-bit case.
        const int sum = Sum(8, P, QminusP, R, SminusR, fx, fy, c);
        if (c == 3)
        {
            const int v = sum >> 1;
            out[c] = v + (v >> 4);
        }
        else
        {
            const int v = sum >> 2;
            out[c] = v + (v >> 5);
        }
    }
}

// dstWidth is the row pitch in pixels; pixels beyond width are left alone. On false nothing has
// been written. The source must hold blocksX * blocksY * 8 bytes.
bool DecompressPVRTCImage(bool twoBit, const void* src, int width, int height, int dstWidth, void* dst)
{
    // Coordinates and block indices wrap by masking, which reads inside the data only for
    // power-of-two sizes.
    if (src == nullptr || dst == nullptr || !IsPowerOfTwo(width) || !IsPowerOfTwo(height) || dstWidth < width)
        return false;
    const int blockWidth = twoBit ? 8 : 4;
    // At least two blocks a side are addressed, so even the smallest image needs 32 bytes of data.
    const int blocksX = width / blockWidth > 2 ? width / blockWidth : 2;
    const int blocksY = height / 4 > 2 ? height / 4 : 2;
    const uint8_t* data = static_cast<const uint8_t*>(src);
    uint8_t* row = static_cast<uint8_t*>(dst);
    Window window;
    int loadedX = -1, loadedY = -1;
    for (int y = 0; y < height; ++y, row += size_t(dstWidth) * 4)
    {
        // Shifted by half a block, because colours belong to block centres. With height 16, y = 0
        // wraps to 14: by0 = 3, by1 = 0 and fy = 2, so the pixel lies in the lower block row of
        // the window.
        const int by0 = ((y - 2) & (height - 1)) / 4;
        const int by1 = (by0 + 1) & (blocksY - 1);
        const int fy = (y - 2) & 3;
        uint8_t* out = row;
        for (int x = 0; x < width; ++x, out += 4)
        {
            const int bx0 = ((x - blockWidth / 2) & (width - 1)) / blockWidth;
            const int fx = (x - blockWidth / 2) & (blockWidth - 1);
            // Neighbouring pixels mostly share their four blocks, so unpacking is repeated just
            // when the upper left block changes.
            if (bx0 != loadedX || by0 != loadedY)
            {
                const int bx1 = (bx0 + 1) & (blocksX - 1);
                const uint32_t rowsY[2] = {PVRTCTwiddleY(uint32_t(blocksY), uint32_t(blocksX), uint32_t(by0)),
                                           PVRTCTwiddleY(uint32_t(blocksY), uint32_t(blocksX), uint32_t(by1))};
                const uint32_t colsX[2] = {PVRTCTwiddleX(uint32_t(blocksY), uint32_t(blocksX), uint32_t(bx0)),
                                           PVRTCTwiddleX(uint32_t(blocksY), uint32_t(blocksX), uint32_t(bx1))};
                const uint8_t* blocks[2][2];
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < 2; ++c)
                        blocks[r][c] = data + size_t(rowsY[r] + colsX[c]) * 8;
                LoadWindow(blocks, twoBit, window);
                loadedX = bx0;
                loadedY = by0;
            }
            int a[4], b[4];
            if (twoBit)
            {
                InterpolatePVRTC2(window.colorA[0][0], window.colorA[0][1], window.colorA[1][0], window.colorA[1][1], fx, fy, a);
                InterpolatePVRTC2(window.colorB[0][0], window.colorB[0][1], window.colorB[1][0], window.colorB[1][1], fx, fy, b);
            }
            else
            {
                InterpolatePVRTC4(window.colorA[0][0], window.colorA[0][1], window.colorA[1][0], window.colorA[1][1], fx, fy, a);
                InterpolatePVRTC4(window.colorB[0][0], window.colorB[0][1], window.colorB[1][0], window.colorB[1][1], fx, fy, b);
            }
            // Back from the offset between centres to window pixels, whose origin is the upper
            // left block's corner.
            const int wx = fx + blockWidth / 2, wy = fy + 2;
            const int w = PixelWeight(window, blockWidth, wx, wy);
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t(unsigned(a[c] * 8 + (b[c] - a[c]) * w) >> 3);
            // Overrides the blended alpha, so it has to follow the loop above.
            if (window.modes[wy >= 4][wx >= blockWidth] == kFourBitPunchthrough && window.values[wy][wx] == 2)
                out[3] = 0;
        }
    }
    return true;
}
