#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The tests' own sample of an RGBA8 picture (rows as stored, width x height) at a point in texel
// units whose texel centres sit at whole numbers, clamped to the edge, bilinear: what the final
// blit's program must give at each pixel centre.
inline double ClampedBilinearSample(const uint8_t* rgba, int width, int height, double sx, double sy, int channel)
{
    const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
    const double fx = sx - ix, fy = sy - iy;
    auto at = [&](int px, int py) {
        px = std::clamp(px, 0, width - 1), py = std::clamp(py, 0, height - 1);
        return double(rgba[(size_t(py) * size_t(width) + size_t(px)) * 4 + size_t(channel)]);
    };
    return (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) + (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
}
