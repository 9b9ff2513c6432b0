// The device class of the screen width and the per-class sizes.
#include <gtest/gtest.h>
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Scripting/AllInternalCalls.h"

TEST(ScreenSizeHelper, ClassesSizesAndScalesByTheScreenWidth)
{
    // A plain TEST has no fixture to prepare the scripting side, so the internal calls are
    // registered here.
    RegisterAllInternalCalls();
    ScreenManager& screen = ScreenManager::Instance();
    // The screen manager is shared by the whole test program, so its size is kept and put back at
    // the end.
    const int width = screen.GetWidth();
    const int height = screen.GetHeight();
    struct Case
    {
        int width;
        int32_t deviceClass;
        int32_t size;
        float scale;
    };
    // The widths sit on both sides of each limit, and a limit belongs to the lower class: 900 is
    // still class 0, 901 is class 1.
    const Case cases[] = {{320, 0, 9, 16.0f},   {900, 0, 9, 16.0f},    {901, 1, 10, 17.0f}, {1200, 1, 10, 17.0f},
                          {1201, 2, 22, 24.0f}, {1334, 2, 22, 24.0f}, {1900, 2, 22, 24.0f}, {1901, 3, 26, 30.0f}};
    for (const Case& c : cases)
    {
        screen.SetRenderingSize(c.width, 750);
        EXPECT_EQ(ScreenSizeHelper::GetDeviceClass(), c.deviceClass) << c.width;
        EXPECT_EQ(ScreenSizeHelper::GetClassSize(), c.size) << c.width;
        EXPECT_EQ(ScreenSizeHelper::GetClassScale(), c.scale) << c.width;
    }
    screen.SetRenderingSize(width, height);
}
