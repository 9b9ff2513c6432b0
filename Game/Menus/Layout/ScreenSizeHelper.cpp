/*
 * Maps the screen width to a device class and the class to fixed sizes. The two table lookups go
 * through GetDeviceClass, while ApplyFontSize works from the width directly.
 */
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

namespace
{
// Indexed by device class, as is the table below; a new class needs an entry in both.
constexpr int32_t kClassSizes[4] = {9, 10, 22, 26};
constexpr float kClassScales[4] = {16.0f, 17.0f, 24.0f, 30.0f};
}

int32_t ScreenSizeHelper::GetDeviceClass()
{
    // The limits are inclusive: 900 gives class 0, 901 and 1200 give 1, 1201 and 1900 give 2, and
    // 1901 gives 3.
    if (ZelkoEngine::Screen::get_width() <= 900)
        return 0;
    if (ZelkoEngine::Screen::get_width() <= 1200)
        return 1;
    if (ZelkoEngine::Screen::get_width() > 1900)
        return 3;
    return 2;
}

int32_t ScreenSizeHelper::GetClassSize()
{
    return kClassSizes[GetDeviceClass()];
}

float ScreenSizeHelper::GetClassScale()
{
    return kClassScales[GetDeviceClass()];
}

void ScreenSizeHelper::ApplyFontSize(ZelkoEngine::GUISkin* skin)
{
    if (skin == nullptr || skin->get_button() == nullptr)
        RaiseManagedNullReference();
    // The division is on integers and comes first: 1599 / 800 is 1 and gives 26, 1600 gives 52,
    // and a width below 800 gives 0. The size is set outright, so repeated calls do not add up.
    skin->get_button()->set_fontSize(26 * (ZelkoEngine::Screen::get_width() / 800));
}

ZELKO_BEGIN_MANAGED_CLASS(ScreenSizeHelper, GAME_ASSEMBLY, "", "ScreenSizeHelper", ManagedObject)
    ZELKO_METHOD(GetDeviceClass, kManagedMethodPublic)
    ZELKO_METHOD(GetClassSize, kManagedMethodPublic)
    ZELKO_METHOD(GetClassScale, kManagedMethodPublic)
    ZELKO_METHOD(ApplyFontSize, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
