// Frames the player renders on Mesa and captures: the game's title menu at frame 195 of the
// recorded intro against its reference, and a scene built here whose two cameras clear the
// screen red and a centred rectangle blue, checked pixel by pixel against the rectangle the
// viewport rounds to.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
constexpr int kWidth = 1334;
constexpr int kHeight = 750;

// A rectangle's edges rounded to whole pixels, as cameras round their viewports.
Rectf RoundToPixels(const Rectf& rect)
{
    const float x = std::floor(rect.x + 0.5f), y = std::floor(rect.y + 0.5f);
    return Rectf(x, y, float(int(rect.x + rect.width + 0.5f)) - x, float(int(rect.y + rect.height + 0.5f)) - y);
}

// Runs the player in the folder (which holds its Data) with its user folders under a temporary
// home and reads the one captured frame.
bool RunAndCapture(const std::string& folder, const std::string& arguments, int frame, RGBAImage* image, std::string* output)
{
    TemporaryFolder home("framehome");
    TemporaryFolder captures("frames");
    const ChildRun run = RunWithOwnUserFolders(folder, home.Path(),
                                               "./ZelkoPlayer " + arguments + " -capture-frames " + captures.Path() +
                                                   " -capture-frame-list " + std::to_string(frame));
    *output = run.output;
    if (run.exitCode != 0)
        return false;
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
    return ReadPNG(captures.PathOf(name), image);
}

bool Is(const uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b)
{
    return pixel[0] == r && pixel[1] == g && pixel[2] == b;
}
}

// The recorded intro reaches the title menu, on screen from frame 95; frame 195 shows it over the
// menu camera's clear colour.
TEST(PlayerFrameProcess, TheTitleMenuAtFrame195MatchesItsReference)
{
    std::string folder = ZELKO_PLAYER_PATH;
    folder.erase(folder.rfind('/'));
    RGBAImage frame;
    std::string output;
    ASSERT_TRUE(RunAndCapture(folder, "-input-events " ZELKO_ASSETS_FOLDER "/Content/Inputs/Intro-To-Level-1-1.events -frame-count 196", 195,
                              &frame, &output))
        << output;
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    // The menu camera clears to its background colour (49, 77, 121) where no GUI draws: the
    // frame's bottom-left corner.
    EXPECT_TRUE(Is(frame.At(2, kHeight - 3), 49, 77, 121))
        << int(frame.At(2, kHeight - 3)[0]) << ", " << int(frame.At(2, kHeight - 3)[1]) << ", " << int(frame.At(2, kHeight - 3)[2]);
    EXPECT_TRUE(MatchesReference(frame, ZELKO_CLASSES_REFERENCES_FOLDER "/MainMenu-0195.png"));
}

// Two cameras of a scene built here: depth -1 clears the whole screen red, depth 0 clears its
// viewport (0.25, 0.25, 0.5, 0.5) blue. With the second camera's depth at -2 it clears first and
// the red camera covers it. Forced into a render texture, the blue camera clears an intermediate
// texture that the data's copy shader puts into the same rect of the screen.
TEST(PlayerFrameProcess, TwoCamerasClearTheScreenRedAndTheirViewportBlueInDepthOrder)
{
    const Rectf inner = RoundToPixels(Rectf(0.25f * kWidth, 0.25f * kHeight, 0.5f * kWidth, 0.5f * kHeight));
    struct Case
    {
        int blueDepth;
        bool intermediate;
    };
    for (const Case c : {Case{0, false}, Case{-2, false}, Case{0, true}})
    {
        const int blueDepth = c.blueDepth;
        SCOPED_TRACE("blue camera depth " + std::to_string(blueDepth) + (c.intermediate ? ", through an intermediate texture" : ""));
        TemporaryFolder bundle("twocameras");
        const fs::path sources = fs::path(bundle.Path()) / "Assets";
        fs::copy(ZELKO_ASSETS_FOLDER, sources, fs::copy_options::recursive);
        const fs::path scenes = sources / "Content/Scenes";
        for (const fs::directory_entry& entry : fs::directory_iterator(scenes))
            fs::remove(entry.path());
        std::ofstream(scenes / "Cameras.scene") << R"({"objects": [
            {"name": "Red", "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_Depth": -1, "m_HDR": false, "m_AllowMSAA": false,
                "m_BackGroundColor": {"r": 1, "g": 0, "b": 0, "a": 1}}}]},
            {"name": "Blue", "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_Depth": )"
                                                << blueDepth << R"(, "m_HDR": false, "m_AllowMSAA": false, "m_ForceIntoRT": )"
                                                << (c.intermediate ? "true" : "false") << R"(,
                "m_BackGroundColor": {"r": 0, "g": 0, "b": 1, "a": 1},
                "m_NormalizedViewPortRect": {"x": 0.25, "y": 0.25, "width": 0.5, "height": 0.5}}}]}]})";
        std::ofstream(sources / "Content/Scenes.list") << "Scenes/Cameras.scene\n";
        std::ofstream(sources / "Content/RequiredNames.list") << "";
        RegisterAllInternalCalls();
        ASSERT_TRUE(BuildDataFolder(core::string(sources.c_str()), core::string(bundle.PathOf("Data").c_str())));
        ASSERT_EQ(symlink(ZELKO_PLAYER_PATH, bundle.PathOf("ZelkoPlayer").c_str()), 0);

        RGBAImage frame;
        std::string output;
        ASSERT_TRUE(RunAndCapture(bundle.Path(), "-frame-count 8 -no-frame-pacing", 5, &frame, &output)) << output;
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
        size_t wrong = 0;
        std::string first;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
            {
                // Image rows run top-down; viewports count from the bottom.
                const int y = kHeight - 1 - row;
                const bool insideBlue = blueDepth == 0 && x >= inner.x && x < inner.x + inner.width && y >= inner.y && y < inner.y + inner.height;
                const uint8_t* pixel = frame.At(x, row);
                const bool right = insideBlue ? Is(pixel, 0, 0, 255) : Is(pixel, 255, 0, 0);
                if (!right && wrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(pixel[0]) + ", " +
                            std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]);
            }
        EXPECT_EQ(wrong, 0u) << "first wrong pixel " << first;
    }
}
