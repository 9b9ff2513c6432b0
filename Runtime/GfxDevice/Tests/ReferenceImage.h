#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

// An 8-bit RGBA image, rows top-down.
struct RGBAImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RGBAImage() = default;
    RGBAImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* At(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    // Rows given bottom-up, as GL reads them.
    static RGBAImage FromBottomUpRows(int width, int height, const uint8_t* rows);
};

// The one rule every frame check of the project compares with: a frame passes when at most 0.5%
// of its pixels differ from the reference by more than 2 in any channel and none by more than 32.
struct ImageComparison
{
    bool sameSize = false;
    size_t pixelCount = 0;
    size_t pixelsOverTolerance = 0;  // more than 2 off in some channel
    int largestDifference = 0;
    bool Passes() const;
};
ImageComparison CompareImages(const RGBAImage& rendered, const RGBAImage& reference);

// PNG through libpng; false, with nothing written or read, when the file cannot be made or read.
bool WritePNG(const std::string& path, const RGBAImage& image);
bool ReadPNG(const std::string& path, RGBAImage* image);

// Compares a rendered frame with the reference PNG at referencePath (a test's Tests/References
// folder). With ZELKO_UPDATE_REFERENCES=1 in the environment the rendered frame is written as the
// reference instead (references change only in a commit of their own). On a mismatch the rendered
// image and a difference image are written to a new folder under the temporary folder ($TMPDIR,
// else /tmp) that outlives the test, and their paths are in the message.
::testing::AssertionResult MatchesReference(const RGBAImage& rendered, const std::string& referencePath);
