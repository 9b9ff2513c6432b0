// The sprite-mask stencil states, the table lookup of a node's interaction, and the renderer
// colour as sprite vertices receive it in either colour space.
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/PlayerSettings.h"

#include <gtest/gtest.h>

TEST(SpriteDraw, MaskStencilStatesOfTheThreeInteractions)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    struct Case
    {
        int32_t interaction;
        bool made;
        uint8_t enable, writeMask, compare;
    };
    const Case cases[] = {{0, true, 0, 0xFF, 8}, {1, true, 1, 0, 4}, {2, true, 1, 0, 5}, {3, false, 0, 0, 0}, {-1, false, 0, 0, 0}};
    for (const Case& c : cases)
    {
        const DeviceStencilState* state = CreateSpriteMaskStencilState(c.interaction);
        ASSERT_EQ(state != nullptr, c.made) << c.interaction;
        if (state == nullptr)
            continue;
        const GfxStencilState& s = state->sourceState;
        EXPECT_EQ(s.stencilEnable, c.enable) << c.interaction;
        EXPECT_EQ(s.readMask, 0xFF) << c.interaction;
        EXPECT_EQ(s.writeMask, c.writeMask) << c.interaction;
        for (const GfxStencilFaceState* face : {&s.front, &s.back})
        {
            EXPECT_EQ(face->stencilFunc, c.compare) << c.interaction;
            EXPECT_EQ(face->stencilPass + face->stencilFail + face->stencilZFail, 0) << c.interaction;
        }
    }

    // A node's interaction picks its entry; 0 and values past the table apply nothing.
    const DeviceStencilState* table[3] = {CreateSpriteMaskStencilState(0), CreateSpriteMaskStencilState(1), CreateSpriteMaskStencilState(2)};
    EXPECT_EQ(SelectSpriteMaskStencil(table, 0), nullptr);
    EXPECT_EQ(SelectSpriteMaskStencil(table, 1), table[1]);
    EXPECT_EQ(SelectSpriteMaskStencil(table, 2), table[2]);
    EXPECT_EQ(SelectSpriteMaskStencil(table, 3), nullptr);
    EXPECT_EQ(SelectSpriteMaskStencil(table, 0xFFFFFFFFu), nullptr);
}

TEST(SpriteDraw, RendererColourIsLinearisedOnlyInLinearSpace)
{
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(RendererColorToDevice(grey, kLinearColorSpace), ColorRGBA32(55, 55, 55, 128));
    EXPECT_EQ(RendererColorToDevice(grey, kGammaColorSpace), ColorRGBA32(128, 128, 128, 128));
    // Above 1 the power curve is used before clamping; the extremes stay.
    EXPECT_EQ(RendererColorToDevice(ColorRGBAf(0.0f, 1.0f, 2.0f, 1.0f), kLinearColorSpace), ColorRGBA32(0, 255, 255, 255));
    EXPECT_EQ(RendererColorToDevice(ColorRGBAf(0.02f, 0.04045f, 0.25f, 0.0f), kLinearColorSpace),
              ColorRGBA32(0, 1, 13, 0)); // 0.02/12.92·255 and 0.04045/12.92·255 round to 0 and 1
}
