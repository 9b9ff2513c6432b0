/*
 * Tests the frame comparison rule, the PNG reading and writing, and the reference check built on
 * both, using images made in memory. Gradient supplies the base image and WithPixelsOff shifts a
 * chosen number of its pixels, which places the cases exactly on either side of the limits.
 * Reference files live in a TemporaryFolder, but MatchesReference writes its mismatch images
 * outside it, so the tests read those paths from the failure message and delete the folder
 * themselves. The tests that call MatchesReference hold an UpdateOptionScope, because the
 * environment decides whether it compares or overwrites.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace
{
// The update option as a test sets it, put back afterwards (a run that regenerates references
// has it set for every test).
class UpdateOptionScope
{
public:
    explicit UpdateOptionScope(const char* value)
    {
        // The text is copied before the variable changes, because setenv and unsetenv may
        // invalidate the pointer getenv returned.
        if (const char* old = getenv("ZELKO_UPDATE_REFERENCES"))
            m_Old = old;
        if (value != nullptr)
            setenv("ZELKO_UPDATE_REFERENCES", value, 1);
        else
            unsetenv("ZELKO_UPDATE_REFERENCES");
    }
    ~UpdateOptionScope()
    {
        if (m_Old)
            setenv("ZELKO_UPDATE_REFERENCES", m_Old->c_str(), 1);
        else
            unsetenv("ZELKO_UPDATE_REFERENCES");
    }

private:
    // Empty when the variable was not set at all, which the destructor restores by unsetting it; a
    // variable set to an empty string is kept as a value.
    std::optional<std::string> m_Old;
};

// A 100 x 100 image (10,000 pixels) of a gradient, so every channel value differs somewhere.
RGBAImage Gradient()
{
    RGBAImage image(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* p = image.At(x, y);
            // The colour channels run from 10 to at most 208 (99 + 99 + 10 in blue), so the tests
            // can add up to 33 without wrapping past 255.
            p[0] = uint8_t(x * 2 + 10);
            p[1] = uint8_t(y * 2 + 10);
            p[2] = uint8_t((x + y) + 10);
            p[3] = 255 - uint8_t(x);
        }
    return image;
}

// The first count pixels, in row order, moved by delta in the green channel.
RGBAImage WithPixelsOff(int count, int delta)
{
    RGBAImage image = Gradient();
    // Four bytes per pixel with green second. A count up to 100 stays in row 0, where green is 10,
    // so a delta of 3 makes it 13.
    for (int i = 0; i < count; ++i)
        image.pixels[size_t(i) * 4 + 1] = uint8_t(image.pixels[size_t(i) * 4 + 1] + delta);
    return image;
}

// Returns the text after the label up to the next comma or space, or up to the end, and an empty
// string when the label is absent. The path itself must therefore hold neither character.
std::string PathAfter(const std::string& message, const std::string& label)
{
    const size_t at = message.find(label);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + label.size();
    const size_t end = message.find_first_of(", ", start);
    return message.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
}

TEST(ReferenceImage, TheCompareRuleAllowsSmallAndRareDifferencesOnly)
{
    struct Case
    {
        const char* what;
        RGBAImage rendered;
        bool passes;
    };
    RGBAImage offByTwo = Gradient();
    for (uint8_t& value : offByTwo.pixels)
        value = uint8_t(value >= 2 ? value - 2 : value + 2);
    // Blue at (40, 60) is 40 + 60 + 10 = 110 and becomes 143. One pixel in 10,000 is well within
    // the 0.5% share, so only the limit of 32 can fail this image.
    RGBAImage oneFarOff = Gradient();
    oneFarOff.At(40, 60)[2] = uint8_t(oneFarOff.At(40, 60)[2] + 33);
    RGBAImage thirtyTwoOff = Gradient();
    thirtyTwoOff.At(40, 60)[2] = uint8_t(thirtyTwoOff.At(40, 60)[2] + 32);
    // 0.5% of 10,000 pixels is 50, so 50 shifted pixels still pass and 51 are the first count to
    // fail.
    const Case cases[] = {
        {"equal", Gradient(), true},
        {"off by 2 everywhere", offByTwo, true},
        {"one pixel off by 33", oneFarOff, false},
        {"one pixel off by 32", thirtyTwoOff, true},
        {"0.5% off by 3", WithPixelsOff(50, 3), true},
        {"0.6% off by 3", WithPixelsOff(60, 3), false},
        {"0.51% off by 3", WithPixelsOff(51, 3), false},
        {"another size", RGBAImage(100, 99), false},
    };
    const RGBAImage reference = Gradient();
    for (const Case& c : cases)
        EXPECT_EQ(CompareImages(c.rendered, reference).Passes(), c.passes) << c.what;
    const ImageComparison half = CompareImages(WithPixelsOff(50, 3), reference);
    EXPECT_EQ(half.pixelsOverTolerance, 50u);
    EXPECT_EQ(half.largestDifference, 3);
}

TEST(ReferenceImage, PNGsRoundTripExactlyAndRowsFromGLAreTurnedTopDown)
{
    TemporaryFolder folder("reference-image");
    const RGBAImage image = Gradient();
    ASSERT_TRUE(WritePNG(folder.PathOf("gradient.png"), image));
    RGBAImage read;
    ASSERT_TRUE(ReadPNG(folder.PathOf("gradient.png"), &read));
    EXPECT_EQ(read.width, 100);
    EXPECT_EQ(read.height, 100);
    EXPECT_EQ(read.pixels, image.pixels);
    EXPECT_FALSE(ReadPNG(folder.PathOf("missing.png"), &read));
    EXPECT_FALSE(ReadPNG(folder.Write("not-a-png.png", "plain text"), &read));
    // WritePNG does not create missing folders; it fails instead.
    EXPECT_FALSE(WritePNG(folder.PathOf("no/such/folder/x.png"), image));

    // GL's first row is the bottom one.
    const uint8_t rows[2 * 1 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    // One pixel wide and two high: the second row given, starting with 5, becomes y = 0.
    const RGBAImage turned = RGBAImage::FromBottomUpRows(1, 2, rows);
    EXPECT_EQ(turned.At(0, 0)[0], 5);
    EXPECT_EQ(turned.At(0, 1)[0], 1);
}

TEST(ReferenceImage, AMismatchNamesTheRenderedAndDifferenceImagesItWrote)
{
    // With the option set, the mismatch below would replace frame.png instead of being reported.
    UpdateOptionScope off(nullptr);
    TemporaryFolder folder("reference-image");
    ASSERT_TRUE(WritePNG(folder.PathOf("frame.png"), Gradient()));
    EXPECT_TRUE(MatchesReference(Gradient(), folder.PathOf("frame.png")));

    const RGBAImage rendered = WithPixelsOff(60, 3);
    const ::testing::AssertionResult result = MatchesReference(rendered, folder.PathOf("frame.png"));
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("60 of 10000 pixels"), std::string::npos) << message;
    const std::string renderedPath = PathAfter(message, "rendered: ");
    const std::string differencePath = PathAfter(message, "difference: ");
    RGBAImage written, difference;
    ASSERT_TRUE(ReadPNG(renderedPath, &written)) << message;
    EXPECT_EQ(written.pixels, rendered.pixels);
    ASSERT_TRUE(ReadPNG(differencePath, &difference)) << message;
    // Only green was shifted, yet the red channel of the difference image shows 3 * 8 = 24, so a
    // difference in another channel is visible there too. Pixel (99, 99) lies beyond the first 60
    // and stays 0.
    EXPECT_EQ(difference.At(0, 0)[0], 24) << "3 off, eight times brighter";
    EXPECT_EQ(difference.At(99, 99)[0], 0);
    // The images are kept for whoever reads the failure; this test removes its own.
    std::filesystem::remove_all(std::filesystem::path(renderedPath).parent_path());

    EXPECT_FALSE(MatchesReference(rendered, folder.PathOf("absent.png")));
}

TEST(ReferenceImage, TheUpdateOptionWritesTheReference)
{
    TemporaryFolder folder("reference-image");
    // The References folder does not exist yet, so the update has to create it before the PNG can
    // be written.
    const std::string reference = folder.PathOf("References/new.png");
    {
        UpdateOptionScope on("1");
        EXPECT_TRUE(MatchesReference(WithPixelsOff(60, 3), reference));
    }
    RGBAImage read;
    ASSERT_TRUE(ReadPNG(reference, &read));
    EXPECT_EQ(read.pixels, WithPixelsOff(60, 3).pixels);
    // Leaving the block put back whatever the run had set, which may be the update option itself,
    // so it is turned off again before the comparisons.
    UpdateOptionScope off(nullptr);
    EXPECT_TRUE(MatchesReference(WithPixelsOff(60, 3), reference));
    const ::testing::AssertionResult mismatch = MatchesReference(Gradient(), reference);
    EXPECT_FALSE(mismatch);
    const std::string kept = PathAfter(mismatch.message(), "rendered: ");
    if (!kept.empty())
        std::filesystem::remove_all(std::filesystem::path(kept).parent_path());
}
