/*
 * Runs the data builder's makers of images, meshes, sounds, font bytes and texture fields on short
 * descriptions written inside the tests, and compares what comes out with values worked out by
 * hand. Most tests are tables: a row's text is parsed into a JSON document, handed to a maker, and
 * the row says which pixel, size or message must follow. The makers report in one way, by
 * returning false and filling an error string, so refusals are checked by a part of that message.
 * Later tests follow an image one step further, into the fields stored for a texture, and end with
 * the check for repeated member names. Tests share no state, so they may run in any order.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/JSON/JSONDocument.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace
{
// Keeps the parsed document alive for as long as the test reads from it. The constructor does not
// look at parse errors, so a mistyped description shows up as a refusal by the maker that reads
// it.
struct Parsed
{
    explicit Parsed(const char* text) { ParseJSON(document, text); }
    JSONDocument document;
};

// Copies the four bytes of one pixel out of the tightly packed image, whose row 0 is the top. In
// an image 3 wide, pixel (1, 2) starts at byte (2 * 3 + 1) * 4 = 28. Nothing is bounds-checked
// here: x and y must lie inside the image and rgba must have its full size.
std::vector<uint8_t> Pixel(const GeneratedImage& image, int x, int y)
{
    const uint8_t* p = image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    return std::vector<uint8_t>(p, p + 4);
}

// A vector, so that EXPECT_EQ compares four channels at once and prints them when they differ.
typedef std::vector<uint8_t> RGBA;
}

TEST(GeneratedImage, ShapesAreDrawnWhereTheirDescriptionsSay)
{
    struct Case
    {
        const char* description;
        // Counted from the upper left corner; must lie inside the image the description asks for,
        // since Pixel does not check.
        int x, y;
        RGBA expected;
    };
    // Points are chosen where the answer is plain. The middle of the 3 wide horizontal gradient is
    // halfway, 0.5 * 255 rounded to 128, in alpha as well as red. With an icon scale of 2, pixel
    // (2, 0) falls in column 2 / 2 = 1, the '.', and (3, 3) in column 1 of row 1, a space, which
    // stays clear without a palette entry. For the glow of radius 8, row 25 is 9 below the middle
    // at 16 and so already background. Shapes given no colour come out white, and those given no
    // background clear.
    const Case cases[] = {
        {R"({"kind": "solid", "width": 4, "height": 2, "color": [1, 0, 0, 1]})", 3, 1, {255, 0, 0, 255}},
        {R"({"kind": "gradient", "width": 2, "height": 3, "from": [0, 0, 0, 1], "to": [1, 1, 1, 1]})", 1, 0, {0, 0, 0, 255}},
        {R"({"kind": "gradient", "width": 2, "height": 3, "from": [0, 0, 0, 1], "to": [1, 1, 1, 1]})", 0, 2, {255, 255, 255, 255}},
        {R"({"kind": "gradient", "width": 3, "height": 1, "from": [0, 0, 0, 0], "to": [1, 0, 0, 1], "direction": "horizontal"})", 1, 0,
         {128, 0, 0, 128}},
        {R"({"kind": "circle", "width": 32, "height": 32, "color": [0, 0, 1, 1]})", 16, 16, {0, 0, 255, 255}},
        {R"({"kind": "circle", "width": 32, "height": 32, "color": [0, 0, 1, 1]})", 1, 1, {0, 0, 0, 0}},
        {R"({"kind": "roundedRectangle", "width": 40, "height": 20, "radius": 8, "background": [0, 1, 0, 1]})", 0, 0, {0, 255, 0, 255}},
        {R"({"kind": "roundedRectangle", "width": 40, "height": 20, "radius": 8, "background": [0, 1, 0, 1]})", 20, 0, {255, 255, 255, 255}},
        {R"({"kind": "star", "width": 64, "height": 64, "points": 5})", 32, 32, {255, 255, 255, 255}},
        {R"({"kind": "star", "width": 64, "height": 64, "points": 5})", 32, 2, {255, 255, 255, 255}},
        {R"({"kind": "star", "width": 64, "height": 64, "points": 5})", 32, 60, {0, 0, 0, 0}},
        {R"({"kind": "icon", "rows": ["a.", "  "], "palette": {"a": [1, 1, 0, 1], ".": [0, 0, 0, 1]}, "scale": 2})", 1, 1, {255, 255, 0, 255}},
        {R"({"kind": "icon", "rows": ["a.", "  "], "palette": {"a": [1, 1, 0, 1], ".": [0, 0, 0, 1]}, "scale": 2})", 2, 0, {0, 0, 0, 255}},
        {R"({"kind": "icon", "rows": ["a.", "  "], "palette": {"a": [1, 1, 0, 1], ".": [0, 0, 0, 1]}, "scale": 2})", 3, 3, {0, 0, 0, 0}},
        // a framed rectangle keeps its band and leaves the middle to the background
        {R"({"kind": "roundedRectangle", "width": 40, "height": 40, "radius": 4, "border": 4})", 20, 1, {255, 255, 255, 255}},
        {R"({"kind": "roundedRectangle", "width": 40, "height": 40, "radius": 4, "border": 4})", 20, 20, {0, 0, 0, 0}},
        // the lit spoke of a spinner (0 straight up, 2 of 4 straight down) is drawn whole, its middle empty
        {R"({"kind": "spinner", "width": 40, "height": 40, "points": 4, "lit": 0})", 20, 5, {255, 255, 255, 255}},
        {R"({"kind": "spinner", "width": 40, "height": 40, "points": 4, "lit": 2})", 20, 34, {255, 255, 255, 255}},
        {R"({"kind": "spinner", "width": 40, "height": 40, "points": 4, "lit": 0})", 20, 20, {0, 0, 0, 0}},
        // a soft spot is full inside its inner radius, clear at its border and corners
        {R"({"kind": "softSpot", "width": 32, "height": 32, "inner": 0.25})", 16, 16, {255, 255, 255, 255}},
        {R"({"kind": "softSpot", "width": 32, "height": 32, "inner": 0.25})", 16, 0, {0, 0, 0, 0}},
        {R"({"kind": "softSpot", "width": 32, "height": 32, "inner": 0.25})", 0, 0, {0, 0, 0, 0}},
        // a radial glow is nearly its colour at the centre, fades, and is the background from its radius on
        {R"({"kind": "radial", "width": 32, "height": 32, "color": [1, 0.5, 0, 1]})", 16, 16, {254, 127, 0, 254}},
        {R"({"kind": "radial", "width": 32, "height": 32, "radius": 8})", 16, 25, {0, 0, 0, 0}},
        {R"({"kind": "radial", "width": 32, "height": 32, "radius": 8})", 16, 20, {102, 102, 102, 102}},
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.description);
        GeneratedImage image;
        core::string error;
        ASSERT_TRUE(MakeImage(parsed.document, image, error)) << c.description << ": " << error.c_str();
        // Stops the test before Pixel indexes a buffer of the wrong size.
        ASSERT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4);
        EXPECT_EQ(Pixel(image, c.x, c.y), c.expected) << c.description << " at " << c.x << "," << c.y;
    }
}

TEST(GeneratedImage, RefusesDescriptionsItCannotDraw)
{
    struct Case
    {
        const char* description;
        // A part of the expected message, enough to show that the intended rule refused the
        // description and not some other one.
        const char* message;
    };
    // Each row breaks one rule, and several limits depend on other members: 4 spokes allow "lit"
    // up to 3, a side of 8 allows a border or radius up to 4, and the first icon row, "ab", sets
    // the length 2 that the second row misses.
    const Case cases[] = {
        {R"([])", "an object with a \"kind\""},
        {R"({"kind": "hexagon", "width": 4, "height": 4})", "no image kind is named \"hexagon\""},
        {R"({"kind": "solid", "width": 4})", "needs \"width\" and \"height\""},
        {R"({"kind": "solid", "width": 5000, "height": 4})", "\"width\" must be an integer from 1 to 4096"},
        {R"({"kind": "solid", "width": 4, "height": 4, "color": [2, 0, 0, 1]})", "\"color\" must be a colour"},
        {R"({"kind": "solid", "width": 4, "height": 4, "colour": [1, 0, 0, 1]})", "unknown member \"colour\""},
        {R"({"kind": "icon", "rows": ["ab", "a"], "palette": {"a": [1, 1, 1, 1], "b": [0, 0, 0, 1]}})", "rows[1] must be a string of 2"},
        {R"({"kind": "icon", "rows": ["ax"], "palette": {"a": [1, 1, 1, 1]}})", "uses 'x', which the palette does not give"},
        {R"({"kind": "icon", "rows": ["a"], "palette": {"a": [1, 1, 1, 1]}, "scale": 100})", "\"scale\" must be an integer"},
        {R"({"kind": "spinner", "width": 8, "height": 8, "points": 4, "lit": 4})", "\"lit\" must be an integer from 0 to 3"},
        {R"({"kind": "roundedRectangle", "width": 8, "height": 8, "border": 5})", "\"border\" must be a number from 0 to 4"},
        {R"({"kind": "softSpot", "width": 8, "height": 8, "inner": 1})", "\"inner\" must be a number from 0 to 0.95"},
        {R"({"kind": "radial", "width": 8, "height": 8, "radius": 5})", "\"radius\" must be a number from 1 to 4"},
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.description);
        GeneratedImage image;
        core::string error;
        EXPECT_FALSE(MakeImage(parsed.document, image, error)) << c.description;
        EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << c.description << ": " << error.c_str();
    }
}

TEST(GeneratedImage, PngFilesDecodeToTheirPixelsAndDamagedOnesAreRefused)
{
    // Six pixels of four bytes, 3 wide and 2 high, with differing alphas. The third has alpha 0
    // but full blue, so a decoder that dropped or scaled colour by alpha would fail the
    // comparison.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    png_image write;
    // libpng's simplified interface expects the structure cleared, with the version set, before
    // its first use.
    memset(&write, 0, sizeof(write));
    write.version = PNG_IMAGE_VERSION;
    write.width = 3;
    write.height = 2;
    write.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only reports how much memory the file needs; the second call
    // does the writing. The row stride of 0 means rows packed without gaps.
    ASSERT_TRUE(png_image_write_to_memory(&write, nullptr, &size, 0, pixels, 0, nullptr));
    std::vector<uint8_t> file(size);
    ASSERT_TRUE(png_image_write_to_memory(&write, file.data(), &size, 0, pixels, 0, nullptr));
    // The second call sets size to the bytes really written, so the vector is trimmed to the file
    // itself.
    file.resize(size);

    GeneratedImage image;
    core::string error;
    ASSERT_TRUE(DecodePngImage(file.data(), file.size(), image, error)) << error.c_str();
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(std::vector<uint8_t>(image.rgba.begin(), image.rgba.end()), std::vector<uint8_t>(pixels, pixels + sizeof(pixels)));

    // The first half still begins with a valid PNG signature, so this refusal has to come from the
    // missing data, while the plain text below fails at the signature.
    const std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() / 2));
    EXPECT_FALSE(DecodePngImage(cut.data(), cut.size(), image, error));
    const uint8_t text[] = "not a png at all";
    EXPECT_FALSE(DecodePngImage(text, sizeof(text), image, error));
    EXPECT_NE(std::string(error.c_str()).find("not a PNG file"), std::string::npos) << error.c_str();
}

// Every triangle of a solid faces away from its centre (the plane's face up), normals have length
// one and the vertices reach the size asked for.
TEST(GeneratedMesh, ShapesFaceOutwardsWithUnitNormalsAndTheirSize)
{
    struct Case
    {
        const char* description;
        float extent; // the largest |coordinate|
        // Chooses the facing test: closed solids are judged from their centre, the open plane by
        // the up direction.
        bool closed;
    };
    // The extent is half of the longest side: 6 / 2 = 3 for the box, 10 / 2 = 5 for the plane. The
    // capsule's 1.5 shows that its height of 3 includes the round ends.
    const Case cases[] = {
        {R"({"kind": "box", "size": [2, 4, 6]})", 3.0f, true},
        {R"({"kind": "sphere", "radius": 0.5, "segments": 16, "rings": 8})", 0.5f, true},
        {R"({"kind": "capsule", "radius": 0.5, "height": 3, "segments": 12, "rings": 6})", 1.5f, true},
        {R"({"kind": "plane", "size": [10, 4], "cells": 3})", 5.0f, false},
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.description);
        GeneratedMesh mesh;
        core::string error;
        ASSERT_TRUE(MakeMesh(parsed.document, mesh, error)) << c.description << ": " << error.c_str();
        const size_t vertices = mesh.positions.size() / 3;
        // These sizes are asserted, not just expected, because the loops below take raw pointers
        // into the arrays by vertex number.
        ASSERT_EQ(mesh.normals.size(), vertices * 3);
        ASSERT_EQ(mesh.uvs.size(), vertices * 2);
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        float extent = 0;
        for (size_t v = 0; v < vertices; ++v)
        {
            const float* n = &mesh.normals[v * 3];
            EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-5f) << c.description;
            for (int i = 0; i < 3; ++i)
                extent = std::max(extent, std::fabs(mesh.positions[v * 3 + i]));
        }
        EXPECT_NEAR(extent, c.extent, 1e-5f) << c.description;
        size_t faces = 0;
        for (size_t t = 0; t < mesh.indices.size(); t += 3)
        {
            ASSERT_LT(mesh.indices[t + 2], vertices);
            const float* a = &mesh.positions[mesh.indices[t] * 3];
            const float* b = &mesh.positions[mesh.indices[t + 1] * 3];
            const float* d = &mesh.positions[mesh.indices[t + 2] * 3];
            // Two edges from the first corner. Their cross product follows the winding order, so
            // swapping two indices of a triangle would turn it round and fail the facing test.
            const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            const float cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            // The length of the cross product, which is twice the triangle's area; it serves only
            // to tell triangles that have collapsed.
            const float area = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
            if (area < 1e-7f)
                continue; // a pole's degenerate triangle
            ++faces;
            // Outwards from the centre for closed shapes, up for the plane.
            const float centre[3] = {(a[0] + b[0] + d[0]) / 3, (a[1] + b[1] + d[1]) / 3, (a[2] + b[2] + d[2]) / 3};
            // For a solid around the origin, the triangle's middle doubles as the outward
            // direction, so a positive dot product means facing out. The plane passes through the
            // origin, where that direction says nothing, so the y component is used.
            const float facing = c.closed ? cross[0] * centre[0] + cross[1] * centre[1] + cross[2] * centre[2] : cross[1];
            EXPECT_GT(facing, 0.0f) << c.description << " triangle " << t / 3;
        }
        // Without this, a mesh with no indices, or with nothing but collapsed triangles, would
        // pass the loop untested.
        EXPECT_GT(faces, 0u);
    }
}

// A box whose coordinates are measured by size: one unit of u or v is one unit along the face,
// every face reads unmirrored from outside (u to the right, v up on the sides), and a wall as long
// as the box runs u from 0 to its length. Anything but a box refuses the member.
TEST(GeneratedMesh, ABoxMeasuredBySizeKeepsOneTextureDensityOnEveryFace)
{
    Parsed parsed(R"({"kind": "box", "size": [2, 4, 6], "uvs": "size"})");
    GeneratedMesh mesh;
    core::string error;
    ASSERT_TRUE(MakeMesh(parsed.document, mesh, error)) << error.c_str();
    // The largest u and v met on the faces across x, y and z, indexed by that axis. They give the
    // texture's span in units.
    float longestU[3] = {0, 0, 0}, highestV[3] = {0, 0, 0};
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
    {
        const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        const float* a = &mesh.positions[i0 * 3];
        const float* b = &mesh.positions[i1 * 3];
        const float* d = &mesh.positions[i2 * 3];
        // How u and v change along the triangle's two edges. The determinant below is zero when
        // the three texture points lie on a line, and the divisions after it need it to be
        // nonzero.
        const float du1 = mesh.uvs[i1 * 2] - mesh.uvs[i0 * 2], dv1 = mesh.uvs[i1 * 2 + 1] - mesh.uvs[i0 * 2 + 1];
        const float du2 = mesh.uvs[i2 * 2] - mesh.uvs[i0 * 2], dv2 = mesh.uvs[i2 * 2 + 1] - mesh.uvs[i0 * 2 + 1];
        const float det = du1 * dv2 - du2 * dv1;
        ASSERT_GT(std::fabs(det), 1e-6f) << "triangle " << t / 3;
        float tangentU[3], tangentV[3];
        for (int k = 0; k < 3; ++k)
        {
            const float e1 = b[k] - a[k], e2 = d[k] - a[k];
            // Solves edge1 = du1 * U + dv1 * V and edge2 = du2 * U + dv2 * V for U and V, the
            // steps in space that one unit of u and one of v make.
            tangentU[k] = (e1 * dv2 - e2 * dv1) / det;
            tangentV[k] = (e2 * du1 - e1 * du2) / det;
        }
        const float* n = &mesh.normals[i0 * 3];
        // A box normal has one component of size 1 and two of 0, so the one above 0.5 names the
        // axis the face lies across.
        const int axis = std::fabs(n[0]) > 0.5f ? 0 : (std::fabs(n[1]) > 0.5f ? 1 : 2);
        const float cross[3] = {tangentU[1] * tangentV[2] - tangentU[2] * tangentV[1], tangentU[2] * tangentV[0] - tangentU[0] * tangentV[2],
                                tangentU[0] * tangentV[1] - tangentU[1] * tangentV[0]};
        // Mirrored coordinates would give -1, and a wrong density a value other than 1. The
        // product measures area only: u stretched by 2 and v shrunk by 2 would still give 1, which
        // is why the spans are checked as well.
        EXPECT_NEAR(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 1.0f, 1e-4f) << "unit, unmirrored: triangle " << t / 3;
        // The top and bottom lie flat, so v cannot run along y there.
        if (axis != 1)
        {
            EXPECT_NEAR(tangentV[1], 1.0f, 1e-4f) << "v runs up a side face";
        }
        for (uint32_t i : {i0, i1, i2})
        {
            longestU[axis] = std::max(longestU[axis], mesh.uvs[i * 2]);
            highestV[axis] = std::max(highestV[axis], mesh.uvs[i * 2 + 1]);
        }
    }
    // With size [2, 4, 6], a face across x is 6 along z and 4 along y, a face across z is 2 along
    // x, and the top and bottom are 2 by 6.
    EXPECT_FLOAT_EQ(longestU[0], 6.0f) << "the faces across x run along z";
    EXPECT_FLOAT_EQ(longestU[2], 2.0f) << "the faces across z run along x";
    EXPECT_FLOAT_EQ(highestV[0], 4.0f);
    EXPECT_FLOAT_EQ(longestU[1], 2.0f);
    EXPECT_FLOAT_EQ(highestV[1], 6.0f);

    // One shape that has no such member and one box with an unknown value; both must be refused
    // with a message about "uvs".
    for (const char* refused : {R"({"kind": "sphere", "uvs": "size"})", R"({"kind": "box", "uvs": "metres"})"})
    {
        Parsed other(refused);
        EXPECT_FALSE(MakeMesh(other.document, mesh, error)) << refused;
        EXPECT_NE(std::string(error.c_str()).find("\"uvs\" is"), std::string::npos) << error.c_str();
    }
}

TEST(GeneratedSound, TonesNoiseAndSweepsHaveTheirLengthLevelAndShape)
{
    // Attack and release are 0 so that no fade lowers the peak or silences the ends. 0.5 seconds
    // at 8000 samples a second makes the 4000 samples expected below.
    Parsed tone(R"({"kind": "tone", "frequency": 1000, "duration": 0.5, "volume": 0.5, "attack": 0, "release": 0, "rate": 8000})");
    GeneratedSound sound;
    core::string error;
    ASSERT_TRUE(MakeSound(tone.document, sound, error)) << error.c_str();
    EXPECT_EQ(sound.rate, 8000);
    ASSERT_EQ(sound.samples.size(), 4000u);
    int16_t peak = 0;
    int crossings = 0;
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        peak = std::max<int16_t>(peak, int16_t(std::abs(sound.samples[i])));
        // Zero counts as not negative, so a wave that touches zero on its way through changes sign
        // once, not twice.
        crossings += i > 0 && (sound.samples[i - 1] < 0) != (sound.samples[i] < 0) ? 1 : 0;
    }
    // Half of the 16-bit full scale, 32767 / 2 rounded up.
    EXPECT_NEAR(peak, 16384, 2);
    // 1000 Hz for 0.5 seconds is 500 periods, so 1000 changes; the tolerance allows for one cut
    // off at either end.
    EXPECT_NEAR(crossings, 1000, 2) << "two sign changes per period";

    // 0.1 seconds is 800 samples, 400 of attack and 400 of release. Noise could start at any
    // level, so a first sample of 0 comes from the fade.
    Parsed faded(R"({"kind": "noise", "duration": 0.1, "attack": 0.05, "release": 0.05, "rate": 8000, "seed": 7})");
    ASSERT_TRUE(MakeSound(faded.document, sound, error)) << error.c_str();
    EXPECT_EQ(sound.samples[0], 0) << "the attack starts from silence";
    GeneratedSound again;
    ASSERT_TRUE(MakeSound(faded.document, again, error));
    // Compares as many samples as the first sound holds, so the second must be no shorter.
    EXPECT_TRUE(std::equal(sound.samples.begin(), sound.samples.end(), again.samples.begin())) << "the same burst on every build";

    Parsed sweep(R"({"kind": "sweep", "from": 100, "to": 2000, "duration": 1, "rate": 8000, "wave": "square"})");
    ASSERT_TRUE(MakeSound(sweep.document, sound, error)) << error.c_str();
    // Sign changes in two windows of 799 sample pairs, near the start and near the end. A steady
    // tone would give about equal counts, so a ratio above 4 needs a rising frequency.
    int early = 0, late = 0;
    for (size_t i = 1; i < 800; ++i)
        early += (sound.samples[i - 1] < 0) != (sound.samples[i] < 0) ? 1 : 0;
    for (size_t i = 7001; i < 7800; ++i)
        late += (sound.samples[i - 1] < 0) != (sound.samples[i] < 0) ? 1 : 0;
    EXPECT_GT(late, early * 4) << "the sweep rises";

    // In turn: a minute of sound, a frequency above half the rate (44100 / 2 = 22050), an unknown
    // kind, an unknown wave and an unknown member.
    const char* const refused[] = {R"({"kind": "tone", "duration": 60})", R"({"kind": "tone", "frequency": 30000, "rate": 44100})",
                                   R"({"kind": "chirp"})", R"({"kind": "tone", "wave": "saw"})", R"({"kind": "tone", "loud": 1})"};
    for (const char* text : refused)
    {
        Parsed parsed(text);
        EXPECT_FALSE(MakeSound(parsed.document, sound, error)) << text;
    }
}

TEST(FontFace, ReadsAFaceOfTheFontsPackageAndNothingElse)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    core::string error;
    ASSERT_TRUE(ReadFontFace("LiberationSans-Regular", bytes, error)) << error.c_str();
    EXPECT_GT(bytes.size(), 10000u);
    // Text with path separators is refused as being no face name, which is kept apart from the
    // well-formed name below that simply matches no face.
    EXPECT_FALSE(ReadFontFace("../../../etc/passwd", bytes, error));
    EXPECT_NE(std::string(error.c_str()).find("is no font face name"), std::string::npos);
    EXPECT_FALSE(ReadFontFace("NoSuchFace", bytes, error));
    EXPECT_NE(std::string(error.c_str()).find("no such font face"), std::string::npos);
}

// The spokes behind the lit one fade in turn, so the frames of a spinner turn when shown in order.
TEST(GeneratedImage, ASpinnersSpokesFadeBehindTheLitOne)
{
    Parsed parsed(R"({"kind": "spinner", "width": 40, "height": 40, "points": 4, "lit": 1})");
    GeneratedImage image;
    core::string error;
    ASSERT_TRUE(MakeImage(parsed.document, image, error)) << error.c_str();
    // spoke 1 points right, 0 up, 3 left, 2 down: 1 is lit, 0 one behind, 3 two behind, 2 three behind
    const int lit = Pixel(image, 34, 20)[3], up = Pixel(image, 20, 5)[3], left = Pixel(image, 5, 20)[3], down = Pixel(image, 20, 34)[3];
    // The four values are alphas, one per spoke, and must fall strictly in the order lit, up,
    // left, down. The last stays above 0, so even the oldest spoke remains visible.
    EXPECT_EQ(lit, 255);
    EXPECT_GT(lit, up);
    EXPECT_GT(up, left);
    EXPECT_GT(left, down);
    EXPECT_GT(down, 0);
}

// A texture source is made by its file's kind, and what the data stores is bounded.
TEST(TextureSource, TheKindOfTheFileChoosesTheReaderAndLargeImagesAreRefused)
{
    struct Case
    {
        const char* extension;
        const char* bytes;
        const char* message; // null when the source makes an image
    };
    // 512 * 512 = 262144 is exactly the limit and passes; one more column gives 262656 and is
    // refused, though both sides are allowed lengths. The row that names "width" twice is valid
    // JSON, so only the repeated-member check can catch it.
    const Case cases[] = {
        {".texture", R"({"kind": "solid", "width": 512, "height": 512})", nullptr},
        {".texture", R"({"kind": "solid", "width": 513, "height": 512})", "holds at most 262144 pixels; this one is 513 x 512"},
        {".texture", R"({"kind": "solid", "width": )", "not valid JSON"},
        {".texture", R"({"kind": "solid", "width": 4, "height": 4, "width": 8})", "the top-level object names the member \"width\" twice"},
        {".png", "not a png", "PNG"},
        {".jpg", "", "is no texture source"},
    };
    for (const Case& c : cases)
    {
        GeneratedImage image;
        core::string error;
        const bool made = MakeTextureImage(c.extension, core::string(c.bytes), image, error);
        EXPECT_EQ(made, c.message == nullptr) << c.extension << " " << c.bytes << ": " << error.c_str();
        if (c.message != nullptr)
        {
            EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << error.c_str();
            // A refused source must leave no pixels behind, even when its description is one that
            // could be drawn, as with the image that is too large.
            EXPECT_TRUE(image.rgba.empty());
        }
    }
}

// The stored texture keeps the image's rows from the bottom, as textures are addressed.
TEST(TextureSource, TheStoredFieldsHoldTheImageBottomRowFirst)
{
    Parsed parsed(R"({"kind": "gradient", "width": 2, "height": 3, "from": [1, 0, 0, 1], "to": [0, 0, 1, 1]})");
    GeneratedImage image;
    core::string error;
    ASSERT_TRUE(MakeImage(parsed.document, image, error)) << error.c_str();
    JSONDocument fields;
    // Members can only be added to an object, and a fresh document is null. The document's own
    // allocator is passed along so that the added values live as long as it does.
    fields.SetObject();
    WriteTextureFields(image, fields, fields.GetAllocator());
    EXPECT_EQ(fields["m_Width"].GetInt(), 2);
    EXPECT_EQ(fields["m_Height"].GetInt(), 3);
    EXPECT_EQ(fields["m_CompleteImageSize"].GetInt(), 2 * 3 * 4);
    EXPECT_EQ(fields["m_TextureFormat"].GetInt(), 4) << "32-bit RGBA";
    const JSONValue& bytes = fields["image data"];
    ASSERT_TRUE(bytes.IsArray());
    ASSERT_EQ(bytes.Size(), 2u * 3u * 4u);
    // Rows run from red at the top to blue at the bottom, so the stored bytes begin 0, 0, 255. Of
    // the 24 bytes, the last pixel starts at 20, and its red is 255.
    EXPECT_EQ(bytes[0].GetUint(), 0u) << "the first stored row is the image's last: blue";
    EXPECT_EQ(bytes[2].GetUint(), 255u);
    EXPECT_EQ(bytes[bytes.Size() - 4].GetUint(), 255u) << "the last stored row is the image's first: red";
}

// A surface that tiles asks for repeat sampling in its description, for drawn shapes and icons
// alike; everything else stays clamped, and a wrap the engine has no mode for is refused.
TEST(TextureSource, TheWrapOfTheDescriptionReachesTheStoredSettings)
{
    struct Case
    {
        const char* text;
        int wrap; // the stored mode, or -1 when the description is refused
    };
    // Repeat is stored as 0 and clamp as 1, with clamp also standing in for a missing member. The
    // number 0 is refused although it is the stored value of repeat: the description takes names
    // only.
    const Case cases[] = {
        {R"({"kind": "solid", "width": 2, "height": 2})", 1},
        {R"({"kind": "solid", "width": 2, "height": 2, "wrap": "repeat"})", 0},
        {R"({"kind": "star", "width": 8, "height": 8, "wrap": "clamp"})", 1},
        {R"({"kind": "icon", "rows": ["ab"], "palette": {"a": [1, 0, 0, 1], "b": [0, 0, 1, 1]}, "wrap": "repeat"})", 0},
        {R"({"kind": "solid", "width": 2, "height": 2, "wrap": "mirror"})", -1},
        {R"({"kind": "icon", "rows": ["a"], "palette": {"a": [1, 0, 0, 1]}, "wrap": 0})", -1},
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.text);
        GeneratedImage image;
        core::string error;
        const bool made = MakeImage(parsed.document, image, error);
        ASSERT_EQ(made, c.wrap >= 0) << c.text << ": " << error.c_str();
        if (!made)
        {
            EXPECT_NE(std::string(error.c_str()).find("\"wrap\" is"), std::string::npos) << error.c_str();
            continue;
        }
        JSONDocument fields;
        fields.SetObject();
        WriteTextureFields(image, fields, fields.GetAllocator());
        const JSONValue& settings = fields["m_TextureSettings"];
        // One "wrap" member sets both directions.
        EXPECT_EQ(settings["m_WrapU"].GetInt(), c.wrap) << c.text;
        EXPECT_EQ(settings["m_WrapV"].GetInt(), c.wrap) << c.text;
    }
}

// Names are told apart by every byte: a shared prefix, a NUL inside a name or the same name in two
// different objects is no repeat; a repeat is reported where it sits, however deep.
TEST(UniqueMembers, OnlyTheSameNameTwiceInOneObjectIsARepeat)
{
    struct Case
    {
        const char* text;
        const char* message; // null when every object is accepted
    };
    // Compared as C strings, the three names of the second row would all read "a". In the nested
    // row, the path goes to element 1, its member y, then z, then element 1 of that array. The
    // last row has two repeats, and the outer one is the one reported.
    const Case cases[] = {
        {R"({"a": 1, "ab": 2, "b": {"a": 1}, "c": [{"a": 1}, {"a": 2}]})", nullptr},
        {R"({"a\u0000b": 1, "a\u0000c": 2, "a": 3})", nullptr},
        {R"([[], {}, 1, "a", null])", nullptr},
        {R"({"a": 1, "b": 2, "a": 1})", "the top-level object names the member \"a\" twice"},
        {R"([{"x": 1}, {"y": {"z": [0, {"q": 1, "q": 2}]}}])", "[1].y.z[1] names the member \"q\" twice"},
        {R"({"outer": {"same": {}, "same": {"inner": 1, "inner": 2}}})", "outer names the member \"same\" twice"},
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.text);
        // Repeated names are not a parse error, so both members reach the check.
        ASSERT_FALSE(parsed.document.HasParseError()) << c.text;
        core::string error;
        const bool unique = CheckUniqueMembers(parsed.document, error);
        EXPECT_EQ(unique, c.message == nullptr) << c.text << ": " << error.c_str();
        if (c.message != nullptr)
        {
            // The whole message is compared here, not a part of it, because the path it names is
            // what is being tested.
            EXPECT_EQ(std::string(error.c_str()), c.message) << c.text;
        }
    }
}
