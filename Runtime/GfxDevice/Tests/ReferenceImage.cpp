/*
 * Checks a rendered frame against a stored PNG for GoogleTest and gives back a result whose
 * message explains a mismatch. MatchesReference drives the rest: it reads the reference, has
 * CompareImages measure the differences and lets Passes apply the limits. On a mismatch it writes
 * the frame, and a difference image if the sizes agree, into a new temporary folder. With
 * ZELKO_UPDATE_REFERENCES set to 1 it stores the frame as the reference instead and compares
 * nothing.
 */
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include <png.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Flips the image vertically: with height 3, output row 0 comes from input row 2. The input must
// hold height rows of width * 4 bytes with no padding between them.
RGBAImage RGBAImage::FromBottomUpRows(int width, int height, const uint8_t* rows)
{
    RGBAImage image(width, height);
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        memcpy(image.At(0, y), rows + size_t(height - 1 - y) * rowBytes, rowBytes);
    return image;
}

// Both limits must hold. Of 4096 pixels, 20 may exceed the tolerance (4000 <= 4096) but 21 may not
// (4200), and a single pixel that is 33 off fails the image by itself.
bool ImageComparison::Passes() const
{
    // At most 0.5%: pixelsOverTolerance / pixelCount <= 1/200, in integers.
    return sameSize && largestDifference <= 32 && pixelsOverTolerance * 200 <= pixelCount;
}

ImageComparison CompareImages(const RGBAImage& rendered, const RGBAImage& reference)
{
    ImageComparison result;
    result.sameSize = rendered.width == reference.width && rendered.height == reference.height &&
                      rendered.pixels.size() == reference.pixels.size();
    // The loop below uses one index for both buffers, so images of different shape must leave
    // here.
    if (!result.sameSize)
        return result;
    result.pixelCount = size_t(rendered.width) * size_t(rendered.height);
    for (size_t i = 0; i < result.pixelCount; ++i)
    {
        // A pixel is judged by its worst channel, alpha included, and counts once: differences of
        // 1, 3, 0 and 0 give 3.
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(rendered.pixels[i * 4 + c]) - int(reference.pixels[i * 4 + c])));
        if (worst > 2)
            ++result.pixelsOverTolerance;
        result.largestDifference = std::max(result.largestDifference, worst);
    }
    return result;
}

bool WritePNG(const std::string& path, const RGBAImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        return false;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back to this setjmp, which then skips the block. ok is set
    // only after the last libpng call in it, so it is still false after a jump.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.At(0, y));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that it runs even after a failed write; it can also report buffered
    // data that did not reach the disk.
    ok = fclose(file) == 0 && ok;
    if (!ok)
        std::filesystem::remove(path);
    return ok;
}

bool ReadPNG(const std::string& path, RGBAImage* image)
{
    png_image reader;
    memset(&reader, 0, sizeof(reader));
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&reader, path.c_str()))
        return false;
    // Must be set before the finishing call, which converts whatever the file holds to four 8-bit
    // channels.
    reader.format = PNG_FORMAT_RGBA;
    RGBAImage result(int(reader.width), int(reader.height));
    // The result is built in a local image, so a failed read leaves the caller's image unchanged.
    if (!png_image_finish_read(&reader, nullptr, result.pixels.data(), 0, nullptr))
    {
        png_image_free(&reader);
        return false;
    }
    *image = std::move(result);
    return true;
}

namespace
{
// A fresh folder for the images of one mismatch; kept, so that they can be looked at.
std::string MakeFailureFolder()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zelko-frame-mismatch-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name. An empty
    // string tells the caller that it failed.
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    return pattern;
}
}

::testing::AssertionResult MatchesReference(const RGBAImage& rendered, const std::string& referencePath)
{
    const char* update = getenv("ZELKO_UPDATE_REFERENCES");
    if (update != nullptr && strcmp(update, "1") == 0)
    {
        // An error here is dropped because WritePNG fails anyway if the folder is missing.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(referencePath).parent_path(), ignored);
        if (!WritePNG(referencePath, rendered))
            return ::testing::AssertionFailure() << "could not write the reference " << referencePath;
        return ::testing::AssertionSuccess() << "reference written: " << referencePath;
    }
    RGBAImage reference;
    if (!ReadPNG(referencePath, &reference))
        return ::testing::AssertionFailure() << "no readable reference image " << referencePath
                                             << " (ZELKO_UPDATE_REFERENCES=1 writes it)";
    const ImageComparison comparison = CompareImages(rendered, reference);
    if (comparison.Passes())
        return ::testing::AssertionSuccess();

    const std::string stem = std::filesystem::path(referencePath).stem().string();
    const std::string failureFolder = MakeFailureFolder();
    if (failureFolder.empty())
        return ::testing::AssertionFailure() << "the frame differs from " << referencePath << " and no folder could be made for its images";
    const std::string renderedPath = (std::filesystem::path(failureFolder) / (stem + "-rendered.png")).string();
    const std::string differencePath = (std::filesystem::path(failureFolder) / (stem + "-difference.png")).string();
    WritePNG(renderedPath, rendered);
    if (comparison.sameSize)
    {
        // Each pixel's largest channel difference, eight times brighter, on opaque black.
        RGBAImage difference(rendered.width, rendered.height);
        for (size_t i = 0; i < comparison.pixelCount; ++i)
        {
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(rendered.pixels[i * 4 + c]) - int(reference.pixels[i * 4 + c])));
            // Clamped before the cast: a difference of 3 gives 24, while 32 gives 256, which would
            // wrap to black.
            const uint8_t value = uint8_t(std::min(255, worst * 8));
            difference.pixels[i * 4 + 0] = difference.pixels[i * 4 + 1] = difference.pixels[i * 4 + 2] = value;
            difference.pixels[i * 4 + 3] = 255;
        }
        WritePNG(differencePath, difference);
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    if (!comparison.sameSize)
        failure << "the frame is " << rendered.width << " x " << rendered.height << ", the reference " << reference.width << " x "
                << reference.height;
    else
        failure << comparison.pixelsOverTolerance << " of " << comparison.pixelCount
                << " pixels differ by more than 2 (at most 0.5% may), the largest difference is " << comparison.largestDifference
                << " (at most 32)";
    failure << "; rendered: " << renderedPath;
    if (comparison.sameSize)
        failure << ", difference: " << differencePath;
    return failure;
}
